#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A thin IPv4 socket in place of Windows Sockets, over POSIX sockets. Every
// operation answers true/false (or a count) and keeps the error of the failing
// call as a Windows Sockets code (WinsockErrors below): 0 on success, -1 for a
// TCP peer that closed the connection. Ports are given in host order;
// addresses are IPv4 in network order (0 = any). No operation waits except a
// connect, which waits at most 5 seconds for the connection to complete.
namespace Winsock {

// The Windows Sockets codes the layer reports.
enum WinsockErrors : int32_t {
    kErrorClosedByPeer = -1,
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
};

// The Windows Sockets code of an errno value.
int32_t ErrorFromErrno(int error);

enum class SocketKind : uint8_t { None = 0, Tcp = 1, Udp = 2 };

// Grows a datagram buffer: answers a block of `size` bytes (null when none
// can be had) after releasing `old`. The caller's heap owns the blocks.
using BufferRealloc = uint8_t* (*)(uint8_t* old, uint32_t size);

class Socket {
public:
    static constexpr int kConnectWaitMilliseconds = 5000;
    static constexpr int kMaxDatagramDoublings = 25;

    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool CreateTcp();
    bool CreateUdp();
    bool Bind(uint32_t address, uint16_t port);
    // Resolves the name (first IPv4 address) and connects.
    bool ConnectByName(const char* host, uint16_t port);
    bool ConnectByAddress(uint32_t address, uint16_t port);
    // Bytes sent, or -1 (a full socket gives -1 with WSAEWOULDBLOCK).
    int32_t Send(const uint8_t* bytes, uint32_t count);
    // Bytes received; 0 when nothing waits (error 0); -1 on error, and -1 with
    // error -1 when the peer closed the connection.
    int32_t Recv(uint8_t* buffer, uint32_t size);
    // One datagram; the count sent or -1.
    int32_t SendToAddress(const uint8_t* bytes, uint32_t count, uint32_t address, uint16_t port);
    // Reads one datagram into `buffer` of `size` bytes, doubling the buffer
    // through `grow` (at most 25 times) while the datagram does not fit.
    // Answers its length, 0 when none waits (error 0), -1 on other errors; a
    // datagram that cannot be read is dropped.
    int32_t RecvFromAddress(uint8_t*& buffer, uint32_t& size, BufferRealloc grow, uint32_t& address,
                            uint16_t& port);
    bool Close();
    // The server side, for the online service's test server.
    bool Listen(int backlog);
    // Accepts one waiting connection into `client` (non-blocking); false with
    // error 0 when none waits.
    bool Accept(Socket& client, uint32_t& address, uint16_t& port);

    bool SetNonBlocking(uint32_t value);
    bool SetNoDelay(uint32_t value);
    bool SetReuseAddress(uint32_t value);
    bool SetBroadcast(uint32_t value);
    bool SetSendBufferSize(uint32_t value);
    bool SetReceiveBufferSize(uint32_t value);

    // The local port in host order (0 when unbound or closed).
    uint16_t LocalPort() const;
    bool IsOpen() const { return m_handle >= 0; }
    int32_t LastError() const { return m_lastError; }
    void SetLastError(int32_t error) { m_lastError = error; }
    SocketKind Kind() const { return m_kind; }

private:
    bool Create(int type, SocketKind kind);
    bool Fail();
    bool SetOption(int level, int name, int value);
    bool WaitConnected();
    // Takes the next datagram off the queue unread, so that one that cannot
    // be read does not block those behind it.
    void DropDatagram();

    int m_handle = -1;
    int32_t m_lastError = 0;
    SocketKind m_kind = SocketKind::None;
};

// The first IPv4 address of a host name (network order); false when the
// lookup finds none. Dotted texts resolve to themselves.
bool LookupHost(const char* host, uint32_t& address);

// inet_addr: the address of a dotted text, all bits set when it does not parse.
uint32_t InetAddr(const char* text);

// One IPv4 interface of the machine, both in network order.
struct NetInterface {
    uint32_t address = 0;
    uint32_t netmask = 0;
};

// The machine's IPv4 interfaces in the system's order, at most kMaxInterfaces;
// false when the list cannot be had.
constexpr size_t kMaxInterfaces = 32;
bool InterfaceList(std::vector<NetInterface>& interfaces);

}  // namespace Winsock
