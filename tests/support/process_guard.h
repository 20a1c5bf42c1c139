// Ends every process a test started when the test leaves its scope, also when
// an assertion has cut the test short.
#pragma once

#include <deque>
#include <string>

#include "test_processes.h"

class ProcessGuard {
public:
    ProcessGuard() = default;
    ProcessGuard(const ProcessGuard&) = delete;
    ProcessGuard& operator=(const ProcessGuard&) = delete;
    ~ProcessGuard() {
        for (StartedProcess& process : processes_) EndProcess(process);
    }

    // Starts the program; the reference stays valid for the guard's life.
    StartedProcess& Start(const std::wstring& program, const std::wstring& arguments = std::wstring()) {
        processes_.push_back(StartProgram(program, arguments));
        return processes_.back();
    }

private:
    std::deque<StartedProcess> processes_;
};
