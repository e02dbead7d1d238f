#pragma once

// The pictures of the main window's image list (ImageList1), by index: one picture a role,
// shared by a command's menu item and its toolbar button.
namespace Picture {

constexpr int None = -1;  // a command that shows no picture
constexpr int Cut = 0;
constexpr int Copy = 1;
constexpr int Paste = 2;
constexpr int Undo = 3;
constexpr int Redo = 4;  // no command shows it
constexpr int Close = 5;
constexpr int New = 6;
constexpr int Open = 7;
constexpr int Save = 8;
constexpr int PrintPreview = 9;
constexpr int Properties = 10;
constexpr int Help = 11;  // no command shows it
constexpr int Find = 12;
constexpr int FindReplace = 13;
constexpr int Print = 14;
constexpr int Mail = 15;  // no command shows it
constexpr int Count = 16;

}  // namespace Picture
