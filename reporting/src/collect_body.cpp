// The collect endpoint's body: a Record with the header values and the one
// event that the command builds from its content.
#include "record.pb.h"

#include "reporting/json_protobuf.h"
#include "reporting/report_bodies.h"
#include "reporting/report_commands.h"

#include "json_text.h"

#include <exception>

namespace data = com::hallkit::data;

namespace {

// Version of the Record header that this client writes.
constexpr int32_t kRecordHeaderVersion = 2;

enum class EventSource {
    None,       // nothing is sent
    Empty,      // an event without fields; the content is not read
    StatusDesc, // success and description from "status" and "desc"
    Chat,       // receiver and text from "UID" and "Message"
    Converted,  // the content converted as a whole into the event message
};

struct CollectRoute {
    EventSource source;
    int member;  // number of the Record data member that carries the event
};

CollectRoute RouteOf(int cmd) {
    switch (cmd) {
    case emStartInstall:
    case emStartUninstall:
    case emStartUpgrade:
    case emEnterClassroom:
    case emExitClassroom:
    case emHandsUp:
        return {EventSource::Empty, cmd};
    case emEndInstall:
    case emEndUninstall:
    case emEndUpgrade:
        return {EventSource::StatusDesc, cmd};
    case emChatMessage:
        return {EventSource::Chat, cmd};
    case emNavigationEvent:
    case emDownload:
    case emCrash:
    case emDeviceOnOffOp:
    case emListenToOp:
    case emOnWallOp:
    case emWbAuthOp:
    case emSendStar:
    case emDeviceCheckReport:
    case emRtcNetworkMalfunction:
    case emRtcAudioQuality:
    case emRtcStats:
    case emRtcNetworkQuality:
    case emRtcLocalVideoStats:
    case emRtcRemoteVideoStats:
        return {EventSource::Converted, cmd};
    case emDeviceMalfunction:
        // Sent like command 26: the content fills an RtcNetworkMalfunction
        // and no command builds the device_malfunction member.
        return {EventSource::Converted, emRtcNetworkMalfunction};
    default:
        return {EventSource::None, 0};
    }
}

void FillHeader(const ReportHeaderInfo& info, data::Header& header) {
    header.set_uid(info.uid);
    header.set_role(static_cast<data::Role>(info.role));
    header.set_device_name(info.device_name);
    header.set_os(info.os);
    header.set_language(info.language);
    header.set_client_version(info.client_version);
    header.set_ip(info.ip);
    header.set_ts(info.ts);
    header.set_sid(info.sid);
    header.set_user_name(info.user_name);
    header.set_classroom_id(info.classroom_id);  // oneof member: written even when 0
    header.set_mac(info.mac);
    header.set_device_id(info.device_id);
    header.set_platform(static_cast<data::PlatformType>(info.platform));
    header.set_sdk_version(info.sdk_version);
    header.set_whiteboard_version(info.whiteboard_version);
    header.set_roomtype(static_cast<data::ClassroomType>(info.room_type));
    header.set_version(kRecordHeaderVersion);
}

// EndInstall, EndUninstall and EndUpgrade share success (1) and description (2).
template <typename Event>
void FillStatus(Event& event, const std::string& content) {
    Json::Value parsed;
    if (!ParseJsonText(content, parsed)) return;
    const Json::Value& root = parsed;
    try {
        event.set_success(root["status"].asInt() != 0);
        event.set_description(root["desc"].asString());
    } catch (const std::exception&) {
        // What was read stays; the report goes out as it is.
    }
}

void FillStatusEvent(data::Record& record, int cmd, const std::string& content) {
    switch (cmd) {
    case emEndInstall: FillStatus(*record.mutable_end_install(), content); break;
    case emEndUninstall: FillStatus(*record.mutable_end_uninstall(), content); break;
    case emEndUpgrade: FillStatus(*record.mutable_end_upgrade(), content); break;
    default: break;
    }
}

void FillChat(data::ChatMessage& chat, const std::string& content) {
    Json::Value parsed;
    if (!ParseJsonText(content, parsed)) return;
    const Json::Value& root = parsed;
    try {
        chat.set_receiver(root["UID"].asInt64());
        chat.set_text(root["Message"].asString());
    } catch (const std::exception&) {
        // What was read stays; the report goes out as it is.
    }
}

}  // namespace

std::string BuildCollectBody(const ReportHeaderInfo& header, int cmd, const std::string& content) {
    const CollectRoute route = RouteOf(cmd);
    if (route.source == EventSource::None) return std::string();

    data::Record record;
    FillHeader(header, *record.mutable_header());

    const google::protobuf::FieldDescriptor* member = data::Record::descriptor()->FindFieldByNumber(route.member);
    switch (route.source) {
    case EventSource::Empty:
        record.GetReflection()->MutableMessage(&record, member);
        break;
    case EventSource::StatusDesc:
        FillStatusEvent(record, cmd, content);
        break;
    case EventSource::Chat:
        FillChat(*record.mutable_chat_message(), content);
        break;
    case EventSource::Converted: {
        google::protobuf::Message* event = record.GetReflection()->MutableMessage(&record, member);
        try {
            j2pb_from_json(*event, content.data(), content.size());
        } catch (const std::exception&) {
            // The event keeps the members converted before the error.
        }
        break;
    }
    case EventSource::None:
        break;
    }
    return record.SerializeAsString();
}
