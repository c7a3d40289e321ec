/*
 * Turns messages and event texts into stamped lines for a log file, the standard output or both.
 * TraceMessage and TraceText filter first, then build the line with Prefix and hand it to Write.
 * TraceMessage gets its text from MessageText, which picks a rendering by message id and unpacks
 * the nested lists of result and lobby bodies. Write checks the rotation before each line, so a
 * rotation happens only when something is logged. Without an open file the line is still echoed if
 * that is on.
 */
#include "online/TraceLog.h"

#include "online/DataList.h"
#include "online/GSMessage.h"
#include "online/GameMessage.h"
#include "online/MessageNames.h"
#include "online/SecondsClock.h"

#include <cstring>
#include <ctime>

namespace {

constexpr uint8_t kIdNewUser = 1;
constexpr uint8_t kIdModifyUser = 98;
constexpr uint8_t kIdLogin = 102;
constexpr uint8_t kIdSuccess = 38;
constexpr uint8_t kIdFail = 39;
constexpr uint8_t kIdLobby = 209;
constexpr uint32_t kNameSize = 16;

// An id carried as a one-byte binary element, or failing that as a number.
int32_t ReadId(const clDataList& list, uint32_t position) {
    uint8_t byte = 0;
    if (list.GetBinary(position, &byte, 1))
        return byte;
    int32_t number = 0;
    list.GetLong(position, number);
    return number;
}

// The lobby sub-id of a 209 body, the wrapped one's real sub-id for 0.
bool LobbySubId(const clDataList& body, int32_t& subId) {
    if (!body.GetLong(0, subId))
        return false;
    clDataList* inner = nullptr;
    // Element 0 alone settles the answer: a wrapped body yields true even when its inner list is
    // absent, and the sub-id then stays 0.
    if (subId == 0 && body.GetListPtr(1, inner))
        inner->GetLong(0, subId);
    return true;
}

void AppendList(const clDataList* list, ExtAlloc::string& text) {
    if (list)
        list->AppendText(text);
}

void ResultText(const clDataList& body, ExtAlloc::string& text) {
    text += "[ ";
    TraceRouterMessageName(static_cast<uint32_t>(ReadId(body, 0)), text);
    text += " ";
    clDataList* list = nullptr;
    if (body.GetListPtr(1, list))
        AppendList(list, text);
    text += "]\n";
}

void LobbyText(const clDataList& body, ExtAlloc::string& text) {
    int32_t subId = 0;
    body.GetLong(0, subId);
    clDataList* payload = nullptr;
    // Two layouts meet here: [sub-id, payload], and for a 0 in element 0 the wrapped [name,
    // [sub-id, payload]]. In the second, element 0 is read again as a string and the inner list
    // supplies both values.
    if (subId == 0) {
        char name[kNameSize] = "";
        body.GetString(0, name, sizeof name);
        text += "[\"";
        text += name;
        text += "\" ";
        clDataList* inner = nullptr;
        if (body.GetListPtr(1, inner)) {
            inner->GetLong(0, subId);
            inner->GetListPtr(1, payload);
        }
    } else {
        body.GetListPtr(1, payload);
    }
    text += "[ ";
    TraceLobbyMessageName(static_cast<uint32_t>(subId), text);
    text += " ";
    if (payload && (subId == kIdSuccess || subId == kIdFail)) {
        text += "[ ";
        TraceLobbyMessageName(static_cast<uint32_t>(ReadId(*payload, 0)), text);
        text += " ";
        clDataList* shown = nullptr;
        payload->GetListPtr(1, shown);
        AppendList(shown, text);
    } else {
        AppendList(payload, text);
    }
    text += "]\n";
}

}  // namespace

clTraceLog::clTraceLog(clSecondsClock* clock) : m_clock(clock ? clock : &clSecondsClock::System()) {
    m_nextRotation = m_clock->Now() + kRotationSeconds;
}

clTraceLog::~clTraceLog() {
    Close();
}

void clTraceLog::SetFileName(const char* name) {
    // Clearing the whole buffer supplies the terminator, because the copy brings none: a
    // 300-character name keeps its first 255 and byte 255 stays zero.
    std::memset(m_fileName, 0, sizeof m_fileName);
    if (name)
        std::memcpy(m_fileName, name, strnlen(name, kFileNameSize - 1));
}

void clTraceLog::Close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool clTraceLog::Open(int32_t mode) {
    Close();
    if (m_fileName[0] == '\0')
        return false;
    if (mode == kAppend)
        m_file = std::fopen(m_fileName, "a");
    else if (mode == kCreate)
        m_file = std::fopen(m_fileName, "w");
    return m_file != nullptr;
}

void clTraceLog::TimeStamp(uint32_t seconds, ExtAlloc::string& text) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local = {};
    // localtime can answer null for a time it cannot convert; the zeroed fields then print as
    // [00/01/1900, 00:00:00].
    if (const std::tm* converted = std::localtime(&time))
        local = *converted;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%.2d/%.2d/%.2d, %.2d:%.2d:%.2d]", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    text += stamp;
}

void clTraceLog::MessageText(const clMessage& message, ExtAlloc::string& text) {
    const auto* service = dynamic_cast<const clGSMessage*>(&message);
    if (!service) {
        message.AppendText(text);
        return;
    }
    const uint8_t id = service->GetId();
    text += "[";
    TraceRouterMessageName(id, text);
    text += "] ";
    const clDataList* body = service->GetBody();
    // This test has to stay ahead of every branch that renders the body. Just the message name and
    // the placeholder are written, with or without a body.
    if (id == kIdNewUser || id == kIdModifyUser || id == kIdLogin) {
        text += "<redacted>\n";
        return;
    }
    if (!body) {
        text += "\n";
        return;
    }
    if (id == kIdSuccess || id == kIdFail) {
        ResultText(*body, text);
        return;
    }
    if (id == kIdLobby) {
        LobbyText(*body, text);
        return;
    }
    body->AppendText(text);
    text += "\n";
}

void clTraceLog::Prefix(const char* firstName, const char* secondName, const char* tag,
                        ExtAlloc::string& line) const {
    TimeStamp(m_clock->Now(), line);
    line += " [";
    line += tag ? tag : "";
    line += "] [";
    line += firstName && firstName[0] ? firstName : secondName ? secondName : "";
    line += "] ";
}

bool clTraceLog::TraceMessage(int32_t level, const char* firstName, const char* secondName, const char* tag,
                              const clMessage& message) {
    if (level < m_minimumLevel)
        return false;
    const auto* service = dynamic_cast<const clGSMessage*>(&message);
    // Service ids and the target kinds of game messages are looked up in the same enabled set, so
    // enabling 38 admits both; a message of neither type counts as 0.
    int32_t id = 0;
    if (service)
        id = service->GetId();
    else if (const auto* game = dynamic_cast<const clGameMessage*>(&message))
        id = game->GetTargetKind();
    if (!Enabled(id))
        return true;
    // A lobby message must pass twice in that one set: with 209 and 38 enabled, sub-id 38 is
    // written and 39 is dropped, though both answer true.
    if (service && service->GetClass() == 0 && id == kIdLobby) {
        int32_t subId = 0;
        if (!service->GetBody() || !LobbySubId(*service->GetBody(), subId))
            return false;
        if (!Enabled(subId))
            return true;
    }
    ExtAlloc::string line;
    Prefix(firstName, secondName, tag, line);
    MessageText(message, line);
    Write(line);
    return true;
}

bool clTraceLog::TraceText(int32_t level, const char* firstName, const char* secondName, const char* tag,
                           const char* text) {
    if (level < m_minimumLevel)
        return false;
    ExtAlloc::string line;
    Prefix(firstName, secondName, tag, line);
    line += "[";
    line += text ? text : "";
    line += "]\n";
    Write(line);
    return true;
}

void clTraceLog::RotateIfDue() {
    const uint32_t now = m_clock->Now();
    if (now <= m_nextRotation)
        return;
    if (m_fileName[0] != '\0') {
        // The file is closed before the renames because Windows does not rename a file that stdio
        // holds open.
        Close();
        char from[kFileNameSize + 8];
        char to[kFileNameSize + 8];
        std::snprintf(to, sizeof to, "%s.%i", m_fileName, kGenerations);
        std::remove(to);  // failures are ignored: a generation may not exist yet
        // Moving from the oldest down, .4 to .5 and last the live file to .1, frees each target
        // before it is needed; the other direction would overwrite generations.
        for (int i = kGenerations - 1; i >= 0; --i) {
            if (i == 0)
                std::snprintf(from, sizeof from, "%s", m_fileName);
            else
                std::snprintf(from, sizeof from, "%s.%i", m_fileName, i);
            std::snprintf(to, sizeof to, "%s.%i", m_fileName, i + 1);
            std::rename(from, to);
        }
    }
    Open(kAppend);
    // Counted from now, not from the old deadline, so a long silence costs one rotation: a
    // deadline of 43200 met at 100000 becomes 143200.
    m_nextRotation = now + kRotationSeconds;
}

void clTraceLog::Write(const ExtAlloc::string& line) {
    RotateIfDue();
    if (m_file) {
        // A failed write reopens the file for the lines to come; this line is not repeated. An
        // empty line also returns 0 and is no failure.
        if (std::fprintf(m_file, "%s", line.c_str()) <= 0 && !line.empty())
            Open(kAppend);
        else
            std::fflush(m_file);
    }
    if (m_echo)
        std::printf("%s", line.c_str());
}
