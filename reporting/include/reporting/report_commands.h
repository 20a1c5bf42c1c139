// Report commands: their numbers and names, and which endpoint of the data
// server receives each of them.
#pragma once

#include <map>
#include <string>

// The numbers 2 to 33 equal the numbers of the event members of Record's
// oneof data (record.proto).
enum ReportCommand {
    emStartInstall = 2,
    emEndInstall = 3,
    emStartUninstall = 4,
    emEndUninstall = 5,
    emStartUpgrade = 6,
    emEndUpgrade = 7,
    emNavigationEvent = 8,
    emEnterClassroom = 9,
    emExitClassroom = 10,
    emDownload = 11,
    emCrash = 12,
    emDeviceOnOffOp = 13,
    emChatMessage = 14,
    emSysMessage = 15,
    emBanChatAuthOp = 16,
    emHandsUp = 17,
    emListenToOp = 18,
    emOnWallOp = 19,
    emWbAuthOp = 20,
    emSendStar = 21,
    emWhiteboardOp = 22,
    emDeviceMalfunction = 23,
    emReplay = 24,
    emDeviceCheckReport = 25,
    emRtcNetworkMalfunction = 26,
    emRtcAudioQuality = 27,
    emRtcStats = 28,
    emRtcNetworkQuality = 29,
    emRtcLocalVideoStats = 30,
    emRtcRemoteVideoStats = 31,
    emRtcRemoteAudioTransportStats = 32,
    emRtcRemoteVideoTransportStats = 33,
    emSendLoginEvent = 100,
    emCourseList = 101,
    emMaterialNew = 150,
    emSendCommonData = 1000,
    emSendActionData = 1001,
};

// Name given to a number that is not a command.
inline constexpr char kUnknownCommandName[] = "unknow cmd";

// Every command by number with its name ("emStartInstall", ...).
std::map<int, std::string> ReportCommandNameTable();

// The name of a command number, or kUnknownCommandName.
const char* ReportCommandName(int cmd);

enum class ReportEndpoint {
    Collect,  // /api/data-collect, serialized Record
    Report,   // /api/data-report, serialized ReportProtos
    Action,   // /api/data-action, JSON
};

// 1000 goes to the report endpoint, 1001 to the action endpoint, any other
// number (known or not) to the collect endpoint.
ReportEndpoint EndpointOfCommand(int cmd);
