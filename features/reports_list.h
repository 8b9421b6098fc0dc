// The list reports' book lines.
#pragma once

#include "books/book_record.h"
#include "features/reports_page.h"

// Prints `book` as line `line` of list report `command` (4002..4006): each cell's field at its
// place, with its box drawn just before it when `boxes`. False for any other command.
bool Print_List_Line(DeviceContext* dc, const ReportPage& page, int command, const BookRecord& book, int line,
                     bool boxes);
