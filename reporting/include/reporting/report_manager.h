// The report manager: the single entry point of usage reporting. Callers fill
// header values and submit reports; a report is built into URL and body and
// sent at once on the caller's thread or queued for the report worker.
#pragma once

#include <atomic>
#include <curl/curl.h>  // brings winsock2.h, which must come before windows.h
#include <windows.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "foundation/lock.h"
#include "reporting/report_endpoints.h"
#include "reporting/report_transport.h"

class IQorLog {
public:
    virtual ~IQorLog() = default;
    virtual void SetHeaderField(int key, const std::string& value) = 0;
    virtual void SendLog(int64_t ts, int cmd, const std::string& content, bool sync) = 0;
};

// The process-wide manager, created on first use when create is true; null
// when create is false and none exists yet. It is never destroyed.
IQorLog* GetQorLog(bool create);

// The queue, the worker thread and the HTTP handle.
class CQorLogsHandler {
public:
    static constexpr size_t kMaxQueuedReports = 100;
    static constexpr DWORD kIdleWaitMs = 500;
    static constexpr unsigned kMaxRetryInterval = 128;

    CQorLogsHandler();
    virtual ~CQorLogsHandler();
    CQorLogsHandler(const CQorLogsHandler&) = delete;
    CQorLogsHandler& operator=(const CQorLogsHandler&) = delete;

    // Takes the item: sends it now when it is synchronous, else queues it
    // (dropping the oldest when 100 wait) and starts the worker if needed.
    void Post(std::unique_ptr<ReportItem> item);
    // Sends one item; logs the server's answer; returns the libcurl result.
    CURLcode SendItem(const ReportItem& item);

    // For tests: the timestamps of the waiting reports, oldest first, and a
    // switch that keeps the worker from starting.
    std::list<int64_t> QueuedTimestamps();
    void SetWorkerAllowedForTesting(bool allowed) { workerAllowed_ = allowed; }
    bool WorkerStarted() const { return worker_ != nullptr; }

private:
    static unsigned __stdcall WorkerProc(void* handler);
    void RunWorker();
    std::unique_ptr<ReportItem> TakeOldest();

    std::list<std::unique_ptr<ReportItem>> queue_;
    std::atomic<LONG> stop_{0};
    HANDLE worker_ = nullptr;
    CLockCS lock_;
    CURL* curl_ = nullptr;
    std::map<int, std::string> commandNames_;
    bool workerAllowed_ = true;
};

class CQorLogMgr : public IQorLog {
public:
    CQorLogMgr() = default;
    ~CQorLogMgr() override;
    void SetHeaderField(int key, const std::string& value) override;
    void SendLog(int64_t ts, int cmd, const std::string& content, bool sync) override;

    // The handler, created on the first report that has a body (null before).
    CQorLogsHandler* Handler() const { return handler_.get(); }
    bool HasWrapper(ReportEndpoint endpoint) const;

private:
    ILogWrapper* WrapperFor(int cmd);

    std::unique_ptr<CQorLogsHandler> handler_;
    std::unique_ptr<ILogWrapper> reportWrapper_;
    std::unique_ptr<ILogWrapper> collectWrapper_;
    std::unique_ptr<ILogWrapper> actionWrapper_;
};
