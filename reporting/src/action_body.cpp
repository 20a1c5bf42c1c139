// The action endpoint's body: the caller's event object with the header
// values merged in, as a one-element JSON array.
#include "reporting/report_bodies.h"

#include "foundation/log.h"
#include "json_text.h"

#include <exception>

namespace {

void MergeHeader(const ReportHeaderInfo& info, Json::Value& event) {
    event["sid"] = Json::Value(static_cast<Json::Int>(info.sid));
    event["role"] = Json::Value(static_cast<Json::Int>(info.role));
    event["userName"] = info.user_name;
    event["classRoomId"] = Json::Value(static_cast<Json::UInt64>(info.classroom_id));
    event["os"] = info.os;
    event["ts"] = Json::Value(static_cast<Json::Int64>(info.ts));
    event["deviceName"] = info.device_name;
    event["language"] = info.language;
    event["clientVersion"] = info.client_version;
    event["ip"] = info.ip;
    event["mac"] = info.mac;
    event["deviceId"] = info.device_id;
    event["platform"] = info.platform_name;
    event["sdkVersion"] = info.sdk_version;
    event["whiteBoardVersion"] = info.whiteboard_version;
    event["roomType"] = Json::Value(static_cast<Json::Int>(info.room_type));
    // The uid travels in the URL query, not here.
}

}  // namespace

std::string BuildActionBody(const ReportHeaderInfo& header, const std::string& content) {
    try {
        Json::Value outer;
        if (!ParseJsonText(content, outer)) return std::string();
        Json::Value event;
        const Json::Value& readOnly = outer;
        if (!ParseJsonText(readOnly["content"].asString(), event)) return std::string();

        MergeHeader(header, event);
        Json::Value events(Json::arrayValue);
        events.append(event);
        return WriteCompactJson(events);
    } catch (const std::exception&) {
        WriteLogA(3, "Json parse error:%s", content.c_str());
        return std::string();
    }
}
