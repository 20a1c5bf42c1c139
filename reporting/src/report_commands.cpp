// The command-name table and the routing of commands to endpoints.
#include "reporting/report_commands.h"

namespace {

struct CommandName {
    int cmd;
    const char* name;
};

constexpr CommandName kCommandNames[] = {
    {emStartInstall, "emStartInstall"},
    {emEndInstall, "emEndInstall"},
    {emStartUninstall, "emStartUninstall"},
    {emEndUninstall, "emEndUninstall"},
    {emStartUpgrade, "emStartUpgrade"},
    {emEndUpgrade, "emEndUpgrade"},
    {emNavigationEvent, "emNavigationEvent"},
    {emEnterClassroom, "emEnterClassroom"},
    {emExitClassroom, "emExitClassroom"},
    {emDownload, "emDownload"},
    {emCrash, "emCrash"},
    {emDeviceOnOffOp, "emDeviceOnOffOp"},
    {emChatMessage, "emChatMessage"},
    {emSysMessage, "emSysMessage"},
    {emBanChatAuthOp, "emBanChatAuthOp"},
    {emHandsUp, "emHandsUp"},
    {emListenToOp, "emListenToOp"},
    {emOnWallOp, "emOnWallOp"},
    {emWbAuthOp, "emWbAuthOp"},
    {emSendStar, "emSendStar"},
    {emWhiteboardOp, "emWhiteboardOp"},
    {emDeviceMalfunction, "emDeviceMalfunction"},
    {emReplay, "emReplay"},
    {emDeviceCheckReport, "emDeviceCheckReport"},
    {emRtcNetworkMalfunction, "emRtcNetworkMalfunction"},
    {emRtcAudioQuality, "emRtcAudioQuality"},
    {emRtcStats, "emRtcStats"},
    {emRtcNetworkQuality, "emRtcNetworkQuality"},
    {emRtcLocalVideoStats, "emRtcLocalVideoStats"},
    {emRtcRemoteVideoStats, "emRtcRemoteVideoStats"},
    {emRtcRemoteAudioTransportStats, "emRtcRemoteAudioTransportStats"},
    {emRtcRemoteVideoTransportStats, "emRtcRemoteVideoTransportStats"},
    {emSendLoginEvent, "emSendLoginEvent"},
    {emCourseList, "emCourseList"},
    {emMaterialNew, "emMaterialNew"},
    {emSendCommonData, "emSendCommonData"},
    {emSendActionData, "emSendActionData"},
};

}  // namespace

std::map<int, std::string> ReportCommandNameTable() {
    std::map<int, std::string> table;
    for (const CommandName& entry : kCommandNames) table.emplace(entry.cmd, entry.name);
    return table;
}

const char* ReportCommandName(int cmd) {
    for (const CommandName& entry : kCommandNames)
        if (entry.cmd == cmd) return entry.name;
    return kUnknownCommandName;
}

ReportEndpoint EndpointOfCommand(int cmd) {
    if (cmd == emSendCommonData) return ReportEndpoint::Report;
    if (cmd == emSendActionData) return ReportEndpoint::Action;
    return ReportEndpoint::Collect;
}
