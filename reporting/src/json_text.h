// JsonCpp reading and compact writing as the report bodies use them.
#pragma once

#include <json/value.h>

#include <string>

// Parses text with the library's default reader settings; false when it does
// not parse (an empty text does not).
bool ParseJsonText(const std::string& text, Json::Value& root);

// The library's compact form: no white space, no comments, object members in
// ascending byte order of their names, reals to 17 significant digits, and a
// final line feed.
std::string WriteCompactJson(const Json::Value& value);
