// Sounds: a wave file played without waiting for it.
#pragma once

// Starts playing a sound resource (embedded.h: "vorante.wav" plays ":/sounds/vorante.wav") or, for a
// name with a "/", that file. A second call replaces a sound still playing. Without the sound (or
// without an audio device) the system beep is heard instead. Never blocks, never fails.
void play_sound_async(const char* name);
void stop_sound();
