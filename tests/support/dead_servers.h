// Usage-data servers that are dead in the two ways that matter to the setup
// program: a port that refuses connections, and a server that takes them
// and never answers.
#pragma once

#include <winsock2.h>
#include <windows.h>

// Winsock for the life of the object.
class WinsockSession {
public:
    WinsockSession() { WSAStartup(MAKEWORD(2, 2), &data_); }
    ~WinsockSession() { WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    WSADATA data_;
};

// A loopback port on which nothing listens: connections are refused.
unsigned short RefusingPort();

// A loopback server that takes connections into its backlog and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    unsigned short Port() const { return port_; }
    // Whether some client has connected (a connection waits to be accepted).
    bool WasCalled() const;

private:
    SOCKET socket_;
    unsigned short port_ = 0;
};
