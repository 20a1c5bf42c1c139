// The report endpoint's body: a ReportProtos envelope with the header values
// and a Body of the content's "type" and "content".
#include "comreport.pb.h"

#include "reporting/report_bodies.h"

#include "foundation/log.h"
#include "json_text.h"

#include <exception>

namespace comdata = com::hallkit::comdata;

namespace {

// Version of the envelope that this client writes.
constexpr int32_t kEnvelopeVersion = 2;

void FillHeader(const ReportHeaderInfo& info, comdata::Header& header) {
    header.set_uid(info.uid);
    header.set_ts(info.ts);
    header.set_sid(info.sid);
    header.set_role(static_cast<comdata::Role>(info.role));
    header.set_device_name(info.device_name);
    header.set_os(info.os);
    header.set_language(info.language);
    header.set_client_version(info.client_version);
    header.set_ip(info.ip);
    header.set_user_name(info.user_name);
    header.set_mac(info.mac);
    header.set_classroom_id(info.classroom_id);  // oneof member: written even when 0
    header.set_platform(static_cast<comdata::PlatformType>(info.platform));
    header.set_sdk_version(info.sdk_version);
    header.set_whiteboard_version(info.whiteboard_version);
    header.set_roomtype(static_cast<comdata::ClassroomType>(info.room_type));
    // The device id is not part of this header's contract.
}

}  // namespace

std::string BuildCommonReportBody(const ReportHeaderInfo& header, const std::string& content) {
    int32_t type = 0;
    std::string text;
    Json::Value parsed;
    if (ParseJsonText(content, parsed)) {
        const Json::Value& root = parsed;
        try {
            type = root["type"].asInt();
            text = root["content"].asString();
        } catch (const std::exception&) {
            WriteLogA(3, "Json parse error:%s", content.c_str());
            return std::string();
        }
    }

    comdata::ReportProtos report;
    report.set_version(kEnvelopeVersion);
    FillHeader(header, *report.mutable_header());
    report.mutable_body()->set_type(type);
    report.mutable_body()->set_content(text);
    return report.SerializeAsString();
}
