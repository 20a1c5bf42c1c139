// Endpoint wrappers, request URLs and the routing of bodies by command.
#include "reporting/report_endpoints.h"

#include "reporting/report_bodies.h"

namespace {

const char* PathOf(ReportEndpoint endpoint) {
    switch (endpoint) {
    case ReportEndpoint::Action: return "/api/data-action";
    case ReportEndpoint::Report: return "/api/data-report";
    case ReportEndpoint::Collect: break;
    }
    return "/api/data-collect";
}

// Events of the action endpoint are filed under this category.
constexpr char kActionCategory[] = "100";

}  // namespace

std::string BuildReportUrl(const ReportHeaderInfo& header, ReportEndpoint endpoint) {
    std::string host = header.host;
    if (host.find("http://") != std::string::npos) host.erase(0, 7);

    std::string url = "http://" + host + ":" + header.port + PathOf(endpoint);
    if (endpoint == ReportEndpoint::Action)
        url += "?uid=" + std::to_string(header.uid) + "&category=" + kActionCategory + "&codec=raw";
    return url;
}

std::string BuildReportBody(const ReportHeaderInfo& header, int cmd, const std::string& content) {
    switch (EndpointOfCommand(cmd)) {
    case ReportEndpoint::Action: return BuildActionBody(header, content);
    case ReportEndpoint::Report: return BuildCommonReportBody(header, content);
    case ReportEndpoint::Collect: break;
    }
    return BuildCollectBody(header, cmd, content);
}

std::string CQorActionWrapper::BuildBody(int cmd, const std::string& content) {
    return BuildActionBody(ReportHeaderInfo::Instance(), content);
}

std::string CQorActionWrapper::BuildUrl() {
    return BuildReportUrl(ReportHeaderInfo::Instance(), ReportEndpoint::Action);
}

std::string CQorCollectWrapper::BuildBody(int cmd, const std::string& content) {
    return BuildCollectBody(ReportHeaderInfo::Instance(), cmd, content);
}

std::string CQorCollectWrapper::BuildUrl() {
    return BuildReportUrl(ReportHeaderInfo::Instance(), ReportEndpoint::Collect);
}

std::string CQorReportWrapper::BuildBody(int cmd, const std::string& content) {
    return BuildCommonReportBody(ReportHeaderInfo::Instance(), content);
}

std::string CQorReportWrapper::BuildUrl() {
    return BuildReportUrl(ReportHeaderInfo::Instance(), ReportEndpoint::Report);
}

std::unique_ptr<ILogWrapper> CreateLogWrapper(ReportEndpoint endpoint) {
    switch (endpoint) {
    case ReportEndpoint::Action: return std::make_unique<CQorActionWrapper>();
    case ReportEndpoint::Report: return std::make_unique<CQorReportWrapper>();
    case ReportEndpoint::Collect: break;
    }
    return std::make_unique<CQorCollectWrapper>();
}
