// JsonCpp reading and compact writing as the report bodies use them.
#include "json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = text.data();
    return reader->parse(begin, begin + text.size(), &root, nullptr);
}

std::string WriteCompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // The reader keeps the comments of its input with the values; the body is plain JSON.
    builder["commentStyle"] = "None";
    return Json::writeString(builder, value) + "\n";
}
