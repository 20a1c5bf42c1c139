#include <atomic>
#include "reporting/report_manager.h"

#include <process.h>

#include "foundation/log.h"
#include "reporting/report_commands.h"
#include "reporting/report_header.h"

namespace {

// Never destroyed, like the manager it guards: threads may still ask for the
// manager while the process ends.
CLockCS& ManagerCreationLock() {
    static CLockCS* const lock = new CLockCS;
    return *lock;
}

std::atomic<IQorLog*> g_manager{nullptr};

}  // namespace

IQorLog* GetQorLog(bool create) {
    CAutoLock guard(&ManagerCreationLock());
    if (!g_manager.load() && create) {
        // Made once: a second caller at the same moment keeps the first one's.
        IQorLog* expected = nullptr;
        IQorLog* made = new CQorLogMgr();
        if (!g_manager.compare_exchange_strong(expected, made)) delete made;
    }
    return g_manager.load();
}

CQorLogsHandler::CQorLogsHandler() : commandNames_(ReportCommandNameTable()) {
    curl_global_init(CURL_GLOBAL_ALL);
    curl_ = curl_easy_init();  // stays null on failure: nothing is sent then
}

CQorLogsHandler::~CQorLogsHandler() {
    stop_.store(1);
    if (worker_) {
        // The worker ends at its next pass; a transfer under way is allowed to
        // finish, since it still uses the easy handle released below.
        WaitForSingleObject(worker_, INFINITE);
        CloseHandle(worker_);
    }
    if (curl_) curl_easy_cleanup(curl_);
    curl_global_cleanup();
}

void CQorLogsHandler::Post(std::unique_ptr<ReportItem> item) {
    if (!item) return;
    if (item->sync) {
        SendItem(*item);
        return;
    }
    {
        CAutoLock guard(&lock_);
        if (queue_.size() >= kMaxQueuedReports) queue_.pop_front();
        queue_.push_back(std::move(item));
    }
    if (!worker_ && workerAllowed_) {
        uintptr_t thread = _beginthreadex(nullptr, 0, &CQorLogsHandler::WorkerProc, this, 0, nullptr);
        worker_ = reinterpret_cast<HANDLE>(thread);  // stays null on failure: the next report tries again
    }
}

CURLcode CQorLogsHandler::SendItem(const ReportItem& item) {
    if (item.url.empty() || item.body.empty()) return CURLE_OK;
    std::unique_ptr<char[]> answer;
    size_t answerLength = 0;
    CURLcode result = PerformReport(curl_, commandNames_, item, &answer, &answerLength);
    if (answer) WriteLogA(3, "curl_recv:%s", answer.get());
    return result;
}

std::list<int64_t> CQorLogsHandler::QueuedTimestamps() {
    CAutoLock guard(&lock_);
    std::list<int64_t> timestamps;
    for (const auto& item : queue_) timestamps.push_back(item->ts);
    return timestamps;
}

std::unique_ptr<ReportItem> CQorLogsHandler::TakeOldest() {
    CAutoLock guard(&lock_);
    if (queue_.empty()) return nullptr;
    std::unique_ptr<ReportItem> item = std::move(queue_.front());
    queue_.pop_front();
    return item;
}

unsigned __stdcall CQorLogsHandler::WorkerProc(void* handler) {
    static_cast<CQorLogsHandler*>(handler)->RunWorker();
    return 0;
}

void CQorLogsHandler::RunWorker() {
    // After failed sends the worker works the queue only on every
    // interval-th pass (1, doubling up to 128); the passes in between wait
    // like an idle pass, so that an unreachable server is tried about once a
    // minute at most instead of in a tight loop.
    unsigned pass = 0;
    unsigned interval = 1;
    while (!stop_) {
        ++pass;
        if (pass % interval != 0) {
            Sleep(kIdleWaitMs);
            continue;
        }
        std::unique_ptr<ReportItem> item = TakeOldest();
        if (!item) {
            Sleep(kIdleWaitMs);
            continue;
        }
        CURLcode result = SendItem(*item);
        interval = result == CURLE_OK ? 1 : (interval * 2 > kMaxRetryInterval ? kMaxRetryInterval : interval * 2);
    }
}

CQorLogMgr::~CQorLogMgr() {
    handler_.reset();
    reportWrapper_.reset();
    collectWrapper_.reset();
    actionWrapper_.reset();
}

void CQorLogMgr::SetHeaderField(int key, const std::string& value) {
    ReportHeaderInfo::Instance().SetHeaderField(key, value);
}

bool CQorLogMgr::HasWrapper(ReportEndpoint endpoint) const {
    switch (endpoint) {
        case ReportEndpoint::Report:
            return reportWrapper_ != nullptr;
        case ReportEndpoint::Action:
            return actionWrapper_ != nullptr;
        default:
            return collectWrapper_ != nullptr;
    }
}

ILogWrapper* CQorLogMgr::WrapperFor(int cmd) {
    ReportEndpoint endpoint = EndpointOfCommand(cmd);
    std::unique_ptr<ILogWrapper>& wrapper = endpoint == ReportEndpoint::Report   ? reportWrapper_
                                            : endpoint == ReportEndpoint::Action ? actionWrapper_
                                                                                 : collectWrapper_;
    if (!wrapper) wrapper = CreateLogWrapper(endpoint);
    return wrapper.get();
}

void CQorLogMgr::SendLog(int64_t ts, int cmd, const std::string& content, bool sync) {
    ILogWrapper* wrapper = WrapperFor(cmd);
    if (!wrapper) return;
    ReportHeaderInfo::Instance().ts = ts;
    std::string body = wrapper->BuildBody(cmd, content);
    std::string url = wrapper->BuildUrl();
    if (body.empty() || url.empty()) return;

    auto item = std::make_unique<ReportItem>();
    item->body = std::move(body);
    item->url = std::move(url);
    item->ts = ts;
    item->cmd = cmd;
    item->sync = sync;
    if (!handler_) handler_ = std::make_unique<CQorLogsHandler>();
    handler_->Post(std::move(item));
}
