#pragma once
// Name to code point table of the Material Icons font.
namespace tavrin {
// The code point of an icon by its name ("link_off"); 0 for an unknown name.
char16_t iconCodepoint(const char* name);
int iconCount();
}  // namespace tavrin
