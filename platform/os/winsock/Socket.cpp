/*
 * Wraps one POSIX IPv4 descriptor and reports its errors as Windows Sockets codes. A Socket gets
 * its descriptor from CreateTcp or CreateUdp, or from another socket's Accept, and gives it up in
 * Close, which the destructor also calls. Failing system calls go through Fail, which translates
 * errno into m_lastError. Addresses pass through in network order, while ports are swapped where
 * they enter or leave a sockaddr_in. The free functions at the end resolve names and list
 * interfaces without a Socket.
 */
#include "platform/os/winsock/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace Winsock {

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    // Only the port is swapped: 80 is stored as the bytes 0x00 0x50, while the address already is
    // in network order.
    in.sin_port = htons(port);
    return in;
}

}  // namespace

// EWOULDBLOCK has no label because on Linux it equals EAGAIN, and a second one would not compile.
// A connect under way (EINPROGRESS) becomes WSAEWOULDBLOCK, which is what Windows Sockets answer
// for it. Unlisted values become WSAEINVAL, so a failure never reads as 0.
int32_t ErrorFromErrno(int error) {
    switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEINPROGRESS;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

Socket::~Socket() {
    Close();
}

bool Socket::Fail() {
    // Must run straight after the failing call, since another library call may change errno. The
    // answer is false so that callers can return it directly.
    m_lastError = ErrorFromErrno(errno);
    return false;
}

bool Socket::Create(int type, SocketKind kind) {
    // Lets an object be used again without leaking its old descriptor.
    Close();
    // The close-on-exec flag keeps programs started later from inheriting the socket. The
    // descriptor blocks until SetNonBlocking changes it.
    m_handle = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (m_handle < 0)
        return Fail();
    m_kind = kind;
    m_lastError = 0;
    return true;
}

bool Socket::CreateTcp() {
    return Create(SOCK_STREAM, SocketKind::Tcp);
}

bool Socket::CreateUdp() {
    return Create(SOCK_DGRAM, SocketKind::Udp);
}

bool Socket::Bind(uint32_t address, uint16_t port) {
    sockaddr_in in = MakeAddress(address, port);
    if (::bind(m_handle, reinterpret_cast<sockaddr*>(&in), sizeof(in)) != 0)
        return Fail();
    m_lastError = 0;
    return true;
}

bool Socket::ConnectByName(const char* host, uint16_t port) {
    uint32_t address = 0;
    if (!LookupHost(host, address)) {
        // A failed lookup reports by its return value, not through errno, so Fail would store a
        // stale error.
        m_lastError = WSAHOST_NOT_FOUND;
        return false;
    }
    return ConnectByAddress(address, port);
}

bool Socket::ConnectByAddress(uint32_t address, uint16_t port) {
    sockaddr_in in = MakeAddress(address, port);
    if (::connect(m_handle, reinterpret_cast<sockaddr*>(&in), sizeof(in)) == 0) {
        m_lastError = 0;
        return true;
    }
    // On a non-blocking socket EINPROGRESS means the handshake has started; other errors end the
    // attempt here.
    if (errno != EINPROGRESS && errno != EAGAIN)
        return Fail();
    return WaitConnected();
}

bool Socket::WaitConnected() {
    pollfd entry{m_handle, POLLOUT, 0};
    int ready;
    // A signal that interrupts poll is no failed connect, so the wait is repeated.
    do
        ready = ::poll(&entry, 1, kConnectWaitMilliseconds);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return Fail();
    // poll does not set errno when the time runs out, so the code is stored directly.
    if (ready == 0) {
        m_lastError = WSAETIMEDOUT;
        return false;
    }
    // Writable means only that the attempt has ended; SO_ERROR holds how. A refused connection
    // leaves ECONNREFUSED in pending, so m_lastError becomes 10061 and the answer is false.
    int pending = 0;
    socklen_t length = sizeof(pending);
    if (::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return Fail();
    m_lastError = ErrorFromErrno(pending);
    return pending == 0;
}

int32_t Socket::Send(const uint8_t* bytes, uint32_t count) {
    // Without MSG_NOSIGNAL, sending on a broken connection raises SIGPIPE, which ends the process
    // by default; with it the call fails with EPIPE, reported as WSAECONNRESET. The count sent can
    // be smaller than asked, and the caller has to send the rest.
    ssize_t sent = ::send(m_handle, bytes, count, MSG_NOSIGNAL);
    if (sent < 0) {
        Fail();
        return -1;
    }
    m_lastError = 0;
    return static_cast<int32_t>(sent);
}

int32_t Socket::Recv(uint8_t* buffer, uint32_t size) {
    ssize_t got = ::recv(m_handle, buffer, size, 0);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            m_lastError = 0;
            return 0;
        }
        Fail();
        return -1;
    }
    // On a TCP stream 0 bytes means that the peer has finished sending. A read into an empty
    // buffer also gives 0, hence the test of size.
    if (got == 0 && size > 0) {
        m_lastError = kErrorClosedByPeer;
        return -1;
    }
    m_lastError = 0;
    return static_cast<int32_t>(got);
}

int32_t Socket::SendToAddress(const uint8_t* bytes, uint32_t count, uint32_t address, uint16_t port) {
    sockaddr_in in = MakeAddress(address, port);
    ssize_t sent = ::sendto(m_handle, bytes, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&in), sizeof(in));
    if (sent < 0) {
        Fail();
        return -1;
    }
    m_lastError = 0;
    return static_cast<int32_t>(sent);
}

// Peeks until the datagram fits, so it stays queued while the buffer grows, and only then takes
// it. With 1000 bytes for a datagram of 3500, it peeks three times and grows to 2000 and then
// 4000. buffer and size are changed in place, on failure too, so the caller must go on with the
// new values.
int32_t Socket::RecvFromAddress(uint8_t*& buffer, uint32_t& size, BufferRealloc grow, uint32_t& address,
                                uint16_t& port) {
    for (int doublings = 0;; ++doublings) {
        // MSG_TRUNC makes the peek answer the datagram's real length.
        ssize_t length = ::recv(m_handle, buffer, size, MSG_PEEK | MSG_TRUNC);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                m_lastError = 0;
                return 0;
            }
            Fail();
            return -1;
        }
        if (static_cast<size_t>(length) <= size)
            break;
        // Tested before growing, so grow runs at most 25 times and size * 2 cannot wrap.
        if (doublings == kMaxDatagramDoublings || size > UINT32_MAX / 2) {
            DropDatagram();
            m_lastError = WSAEMSGSIZE;
            return -1;
        }
        uint8_t* bigger = grow(buffer, size * 2);
        // grow has released the old block even when it answers null, so the caller's pointer must
        // be replaced in both cases.
        buffer = bigger;
        size = bigger ? size * 2 : 0;
        if (!bigger) {
            DropDatagram();
            m_lastError = WSAENOBUFS;
            return -1;
        }
    }
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    ssize_t length = ::recvfrom(m_handle, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (length < 0) {
        Fail();
        return -1;
    }
    // address and port are written only when a datagram was taken. An empty datagram also answers
    // 0, but sets them.
    m_lastError = 0;
    address = from.sin_addr.s_addr;
    port = ntohs(from.sin_port);
    return static_cast<int32_t>(length);
}

void Socket::DropDatagram() {
    // A datagram is taken whole by one receive, and what does not fit is discarded, so asking for
    // 0 bytes removes it.
    uint8_t none = 0;
    ::recv(m_handle, &none, 0, 0);
}

bool Socket::Close() {
    if (m_handle < 0)
        return true;
    // The handle is forgotten before the result is tested: on Linux the descriptor is gone even
    // when close fails, and closing it again could hit a file that got the same number. A
    // successful close keeps m_lastError readable.
    int result = ::close(m_handle);
    m_handle = -1;
    m_kind = SocketKind::None;
    if (result != 0)
        return Fail();
    return true;
}

bool Socket::Listen(int backlog) {
    if (::listen(m_handle, backlog) != 0)
        return Fail();
    m_lastError = 0;
    return true;
}

bool Socket::Accept(Socket& client, uint32_t& address, uint16_t& port) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    // On Linux the accepted descriptor does not inherit O_NONBLOCK, so the client needs its own
    // SetNonBlocking.
    int handle = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (handle < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            m_lastError = 0;
            return false;
        }
        return Fail();
    }
    // Closed only once a connection is in hand, so a failed Accept leaves the client as it was.
    client.Close();
    client.m_handle = handle;
    client.m_kind = m_kind;
    client.m_lastError = 0;
    address = from.sin_addr.s_addr;
    port = ntohs(from.sin_port);
    m_lastError = 0;
    return true;
}

bool Socket::SetOption(int level, int name, int value) {
    if (::setsockopt(m_handle, level, name, &value, sizeof(value)) != 0)
        return Fail();
    m_lastError = 0;
    return true;
}

bool Socket::SetNonBlocking(uint32_t value) {
    int flags = ::fcntl(m_handle, F_GETFL, 0);
    if (flags < 0)
        return Fail();
    // Only the low byte of value counts, here and in the other switches: 1 and 255 turn the mode
    // on, 0 and 256 turn it off. The remaining flags are kept.
    flags = (value % 256) ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(m_handle, F_SETFL, flags) != 0)
        return Fail();
    m_lastError = 0;
    return true;
}

bool Socket::SetNoDelay(uint32_t value) {
    return SetOption(IPPROTO_TCP, TCP_NODELAY, (value % 256) ? 1 : 0);
}

bool Socket::SetReuseAddress(uint32_t value) {
    return SetOption(SOL_SOCKET, SO_REUSEADDR, (value % 256) ? 1 : 0);
}

bool Socket::SetBroadcast(uint32_t value) {
    return SetOption(SOL_SOCKET, SO_BROADCAST, (value % 256) ? 1 : 0);
}

bool Socket::SetSendBufferSize(uint32_t value) {
    // The option takes an int, and a larger value would turn negative: 3000000000 is cut to
    // 2147483647.
    return SetOption(SOL_SOCKET, SO_SNDBUF, static_cast<int>(value > INT32_MAX ? INT32_MAX : value));
}

bool Socket::SetReceiveBufferSize(uint32_t value) {
    return SetOption(SOL_SOCKET, SO_RCVBUF, static_cast<int>(value > INT32_MAX ? INT32_MAX : value));
}

// After a Bind to port 0 this tells which port the system chose. A failure leaves m_lastError
// alone.
uint16_t Socket::LocalPort() const {
    sockaddr_in in{};
    socklen_t length = sizeof(in);
    if (m_handle < 0 || ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return 0;
    return ntohs(in.sin_port);
}

uint32_t InetAddr(const char* text) {
    return text ? ::inet_addr(text) : INADDR_NONE;
}

bool LookupHost(const char* host, uint32_t& address) {
    if (!host)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the lookup from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    // Copied out before the list that holds it is freed; the AF_INET hint makes the cast valid.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

bool InterfaceList(std::vector<NetInterface>& interfaces) {
    interfaces.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry && interfaces.size() < kMaxInterfaces; entry = entry->ifa_next) {
        // The system lists an entry per address, some with none at all; skipped entries do not
        // count towards the limit.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        NetInterface item;
        item.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (entry->ifa_netmask)
            item.netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        interfaces.push_back(item);
    }
    ::freeifaddrs(list);
    return true;
}

}  // namespace Winsock
