// Request bodies of the three endpoints, built from a command's content text
// and the report header values. An empty result means nothing is to be sent.
#pragma once

#include "reporting/report_header.h"

#include <string>

// Collect endpoint: a serialized com.hallkit.data.Record with the header
// values (version 2) and the event of the command. Empty for commands that
// have no event builder. Unreadable content gives a partly filled event, which
// is still sent.
std::string BuildCollectBody(const ReportHeaderInfo& header, int cmd, const std::string& content);

// Report endpoint: a serialized com.hallkit.comdata.ReportProtos (version 2)
// whose Body takes "type" and "content" of the JSON content. Unparsable
// content gives type 0 and an empty content; a member of the wrong type
// gives an empty result (logged).
std::string BuildCommonReportBody(const ReportHeaderInfo& header, const std::string& content);

// Action endpoint: the JSON text held by the "content" member of the content,
// with the header values merged into it, as a one-element array written
// compactly with a final line feed. Empty when either text does not parse or
// when a value has the wrong type (the latter logged).
std::string BuildActionBody(const ReportHeaderInfo& header, const std::string& content);
