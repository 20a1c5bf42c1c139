// Readers of skin attribute values: numbers, "a,b" pairs, "l,t,r,b" boxes,
// booleans and #AARRGGBB colours. Malformed parts read as 0; numbers beyond
// ±16384 read as ±16384.
#pragma once

#include <windows.h>
#include <string>

#include "skinui/types.h"

int ParseInt(const std::wstring& value);
bool ParseBool(const std::wstring& value);
POINT ParsePoint(const std::wstring& value);
SIZE ParseSize(const std::wstring& value);
RECT ParseRect(const std::wstring& value);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
ARGB ParseColor(const std::wstring& value);
TextAlign ParseAlign(const std::wstring& value);
TextVAlign ParseVAlign(const std::wstring& value);
