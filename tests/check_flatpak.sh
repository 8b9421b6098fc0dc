#!/bin/sh
# check_flatpak.sh manifest|start SOURCE_DIR APP_ID: the Flatpak's parts that can be tried without
# its runtime.
#   manifest  flatpak-builder reads the manifest (exit 77, skipped, when it is not installed), which
#             builds the app under APP_ID from this tree with the program behind its starter
#   start     the sandbox's starter runs the program in the current folder when it may write there,
#             else in $XDG_DATA_HOME, and never in the sandbox's home folder
set -eu
part=$1 source=$2 id=$3
manifest=$source/flatpak/$id.yml

case $part in
manifest)
  command -v flatpak-builder >/dev/null || { echo "flatpak-builder is not installed: skipped"; exit 77; }
  # flatpak-builder keeps its state in the folder it runs in: a scratch one, not the tree.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  shown=$(cd "$scratch" && flatpak-builder --show-manifest "$manifest")
  for want in "\"id\" : \"$id\"" '"command" : "shelflog"' '"-DSHELFLOG_FLATPAK=ON"' \
              '"-DBUILD_TESTING=OFF"' '"path" : ".."' '"type" : "dir"' '"rename-icon" : "shelflog"'; do
    echo "$shown" | grep -qF -- "$want" || { echo "the manifest does not say $want"; exit 1; }
  done
  ;;
start)
  scratch=$(mktemp -d)
  trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/app/bin" "$scratch/app/libexec" "$scratch/home" "$scratch/data" "$scratch/books" \
           "$scratch/shut"
  cp "$source/flatpak/shelflog-start" "$scratch/app/bin/shelflog"
  # The program stands in as a script that says where it was started and with what.
  printf '#!/bin/sh\necho "$(pwd) $*"\n' > "$scratch/app/libexec/shelflog"
  chmod +x "$scratch/app/bin/shelflog" "$scratch/app/libexec/shelflog"
  chmod a-w "$scratch/shut"
  failed=0
  for case in "books:$scratch/books" "home:$scratch/data" "shut:$scratch/data"; do
    dir=${case%%:*} want=${case#*:}
    got=$(cd "$scratch/$dir" && HOME=$scratch/home XDG_DATA_HOME=$scratch/data "$scratch/app/bin/shelflog" -x)
    if [ "$got" != "$want -x" ] && [ "$(id -u)" -ne 0 -o "$dir" != shut ]; then
      echo "started in $dir: the program ran in '$got', not '$want -x'"
      failed=1
    fi
  done
  exit $failed
  ;;
*)
  echo "usage: check_flatpak.sh manifest|start SOURCE_DIR APP_ID" >&2
  exit 2
  ;;
esac
