#pragma once

#include "platform/os/winsock/Socket.h"
#include "tools/onlinesim/SimChat.h"

#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace OnlineTest {

// The server end of one chat connection on 127.0.0.1, raw: it reads and
// writes chat frames with the test server's codec.
class ChatTestPeer {
public:
    bool Listen() {
        return m_listener.CreateTcp() && m_listener.Bind(Winsock::InetAddr("127.0.0.1"), 0) && m_listener.Listen(4) &&
               m_listener.SetNonBlocking(1);
    }
    uint16_t Port() const { return m_listener.LocalPort(); }
    bool Accept() {
        uint32_t address = 0;
        uint16_t port = 0;
        m_peer.Close();
        m_got.clear();
        if (!Eventually([] {}, [&] { return m_listener.Accept(m_peer, address, port); }))
            return false;
        m_peer.SetNonBlocking(1);
        return true;
    }
    // Every connection waiting is taken and closed.
    void DropWaiting() {
        Winsock::Socket waiting;
        uint32_t address = 0;
        uint16_t port = 0;
        while (m_listener.Accept(waiting, address, port))
            waiting.Close();
    }
    void Close() { m_peer.Close(); }
    // Raw bytes until `count` came (about 2 s at most).
    OnlineSim::ChatBytes Bytes(size_t count) {
        Eventually([&] { Read(); }, [&] { return m_got.size() >= count; });
        const size_t taken = std::min(count, m_got.size());
        OnlineSim::ChatBytes bytes(m_got.begin(), m_got.begin() + static_cast<long>(taken));
        m_got.erase(m_got.begin(), m_got.begin() + static_cast<long>(taken));
        return bytes;
    }
    // The texts of the frames that came until `count` did, running `step` between reads.
    std::vector<std::string> Lines(size_t count, const std::function<void()>& step = [] {}) {
        std::vector<std::string> lines;
        Eventually(
            [&] {
                step();
                Read();
                std::string text;
                size_t used = 0;
                while (OnlineSim::ReadChatFrame(m_got, text, used) == 1) {
                    lines.push_back(text);
                    m_got.erase(m_got.begin(), m_got.begin() + static_cast<long>(used));
                }
            },
            [&] { return lines.size() >= count; });
        return lines;
    }
    void Send(const std::string& text) {
        const OnlineSim::ChatBytes frame = OnlineSim::ChatFrame(text);
        ASSERT_EQ(m_peer.Send(frame.data(), static_cast<uint32_t>(frame.size())), int32_t(frame.size()));
    }

private:
    void Read() {
        uint8_t piece[4096];
        const int32_t n = m_peer.Recv(piece, sizeof piece);
        if (n > 0)
            m_got.insert(m_got.end(), piece, piece + n);
    }

    Winsock::Socket m_listener;
    Winsock::Socket m_peer;
    OnlineSim::ChatBytes m_got;
};

}  // namespace OnlineTest
