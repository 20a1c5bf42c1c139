// The data server's three endpoints as wrappers that turn a report command
// and its content into the request URL and body, from the process-wide
// report header values. The body builders are also available on explicit
// header values.
#pragma once

#include "reporting/report_commands.h"
#include "reporting/report_header.h"

#include <memory>
#include <string>

class ILogWrapper {
public:
    virtual ~ILogWrapper() = default;
    // The request body for a command; empty when nothing is to be sent.
    virtual std::string BuildBody(int cmd, const std::string& content) = 0;
    // The full request URL.
    virtual std::string BuildUrl() = 0;
};

// /api/data-action: JSON events (command 1001).
class CQorActionWrapper : public ILogWrapper {
public:
    std::string BuildBody(int cmd, const std::string& content) override;
    std::string BuildUrl() override;
};

// /api/data-collect: serialized Record (every command but 1000 and 1001).
class CQorCollectWrapper : public ILogWrapper {
public:
    std::string BuildBody(int cmd, const std::string& content) override;
    std::string BuildUrl() override;
};

// /api/data-report: serialized ReportProtos (command 1000).
class CQorReportWrapper : public ILogWrapper {
public:
    std::string BuildBody(int cmd, const std::string& content) override;
    std::string BuildUrl() override;
};

// A new wrapper of the endpoint.
std::unique_ptr<ILogWrapper> CreateLogWrapper(ReportEndpoint endpoint);

// "http://host:port/api/data-..." for the endpoint; the action endpoint adds
// "?uid=<uid>&category=100&codec=raw". A host containing "http://" loses its
// first seven characters, so a configured scheme is not doubled.
std::string BuildReportUrl(const ReportHeaderInfo& header, ReportEndpoint endpoint);

// The body of each endpoint on the given header values (see report_bodies.h
// for what each holds). BuildReportBody routes by command number.
std::string BuildReportBody(const ReportHeaderInfo& header, int cmd, const std::string& content);
