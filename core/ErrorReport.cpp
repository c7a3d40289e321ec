/*
 * Reports assertions and debug errors, and starts the external error-report tool. ReportDebugError
 * writes the message to the log, then, unless reports are suppressed, has DumpCurrentThreadStack
 * add the stack and a dump and shows a box. The setters and AddErrorReportFile fill g_report,
 * which StartErrorReport turns into the tool's arguments, so they must run before it. The
 * property-class registry is separate: CheckPropsClass compares it with an expected class and
 * sends mismatches to the data-check manager.
 */
#include "core/ErrorReport.h"

#include "core/ClassFactory.h"
#include "core/CrashReporter.h"
#include "core/DataCheck.h"
#include "core/Log.h"
#include "core/TextFunctions.h"
#include "platform/os/crash/Modules.h"
#include "platform/os/win32/ErrorBox.h"
#include "platform/os/win32/Process.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace QN {

namespace {

constexpr size_t MaxReportFiles = 64;
constexpr size_t PathSize = 4096;

// Fixed storage: the crash handler adds files and starts the tool without
// touching the heap.
struct ReportState {
    char additionalInfo[1024];
    bool suppressed;
    char productTitle[256];
    char productCode[256];
    char versionText[256];
    char files[MaxReportFiles][PathSize];
    size_t fileCount;
    bool started;
    char toolPath[PathSize];
};

// These placeholder names reach the tool if SetErrorReportArguments was not called. An empty tool
// path selects the default one.
ReportState g_report = {"", false, "ApplicationName", "DefaultName", "Version1", {}, 0, false, ""};

// Appends printf-style to a terminated text in a buffer of `size` bytes, truncating.
void Append(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    StrAppendFormatV(buffer, size, format, args);
    va_end(args);
}

// "Support/QNErrorReport" beside the executable's bin/ folder.
void DefaultToolPath(char* buffer, size_t size) {
    char exe[PathSize];
    Crash::ExecutablePath(exe, sizeof exe);
    // The first cut drops the file name, the second its folder: "/opt/game/bin/app" becomes
    // "/opt/game", giving "/opt/game/Support/QNErrorReport".
    for (int cut = 0; cut < 2; ++cut) {
        char* slash = std::strrchr(exe, '/');
        if (!slash) {
            exe[0] = '\0';
            break;
        }
        *slash = '\0';
    }
    std::snprintf(buffer, size, "%s/Support/QNErrorReport", exe);
}

void BuildHeader(char* header, size_t size, const char* title) {
    // Writes from the start of the buffer and so clears the last report's text; Append then needs
    // that terminated text to add to.
    FormatErrorLineStart(header, size);
    Append(header, size, "%s!\n\n", title);
}

void BuildBody(char* body, size_t size, const char* sourceFile, uint32_t line, const char* expression,
               const char* error) {
    // Append looks for the end of the text, so the static buffer must be emptied first or the last
    // report would stay in it.
    body[0] = '\0';
    if (expression)
        Append(body, size, "Expression: %s\n", expression);
    if (error)
        Append(body, size, "Error: %s\n", error);
    if (g_report.additionalInfo[0])
        Append(body, size, "Additional info: %s\n", g_report.additionalInfo);
    // The blank line parts the message from the file and line, and is left out when nothing stands
    // above it.
    if (body[0])
        Append(body, size, "\n");
    if (sourceFile)
        Append(body, size, "File: %s\nLine: %u\n", sourceFile, line);
}

void BuildDialogText(char* text, size_t size, bool debugError, const char* expression, const char* error) {
    text[0] = '\0';
    // An assertion shows its expression bare, with a fixed text for null; a debug error labels it
    // and leaves a null one out.
    if (!debugError)
        StrCopy(text, size, expression ? expression : "Expression: <NULL>");
    else if (expression)
        Append(text, size, "Expression: %s", expression);
    if (error && error[0]) {
        if (text[0])
            Append(text, size, "\n");
        Append(text, size, "Error: %s", error);
    }
    if (g_report.additionalInfo[0]) {
        if (text[0])
            Append(text, size, "\n");
        Append(text, size, "Additional info: %s", g_report.additionalInfo);
    }
}

// Class id to the class id of its registered properties class.
std::map<uint32_t, uint32_t>& PropsRegistry() {
    // Built on first use, so classes registering from static initialisers in other files find it
    // ready whatever their order.
    static std::map<uint32_t, uint32_t> registry;
    return registry;
}

const char* ClassName(uint32_t classId) {
    const char* name = GetClassFactory()->GetClassName(classId);
    return name ? name : "<NULL>";
}

// Hands a complaint to the data-check manager; logs it when there is none.
bool Complain(bool error, const char* text) {
    ECore::CDataCheckMgr* mgr = ECore::GetDataCheckMgr();
    // Without a manager the complaint is still logged, and the answer is false as on a machine
    // that is not for development.
    if (!mgr) {
        Log("Data check %s: %s\n", error ? "error" : "warning", text);
        return false;
    }
    return error ? mgr->Error(text) : mgr->Warning(text);
}

}  // namespace

bool ReportDebugError(uint32_t flags, const char* sourceFile, uint32_t line, const char* expression,
                      const char* error) {
    // Bit 0 of the flags selects a debug error over an assertion. It changes the title and the
    // dialog's wording, not the steps taken.
    const bool debugError = (flags & 1) != 0;
    static char header[8192];
    static char body[8192];
    BuildHeader(header, sizeof header, debugError ? "DEBUG ERROR" : "ASSERTION FAILED");
    BuildBody(body, sizeof body, sourceFile, line, expression, error);

    LogWrite("\n\n");
    LogWrite(header);
    IncreaseLogIndent();
    LogWrite(body);
    LogWrite("\n");

    // Suppression comes after logging, so the message is kept but no stack, dump file or box
    // follows. The indent has to be undone on this path as well.
    if (g_report.suppressed) {
        DecreaseLogIndent();
        return false;
    }

    // Called before the indent is lowered, so the stack is logged beneath its error.
    DumpCurrentThreadStack();
    DecreaseLogIndent();
    // The header has been logged by now, so its buffer can be extended into the full message for
    // the box.
    Append(header, sizeof header, "%s", body);
    char dialog[2048];
    BuildDialogText(dialog, sizeof dialog, debugError, expression, error);
    Win32::ShowErrorReportBox(header, dialog);
    return false;
}

void FormatErrorLineStart(char* buffer, size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (std::tm* t = std::localtime(&now))
        local = *t;
    std::snprintf(buffer, size, "[ %04i/%02i/%02i %02i:%02i:%02i ] ERROR: ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void SetErrorAdditionalInfo(const char* text) {
    StrCopy(g_report.additionalInfo, sizeof g_report.additionalInfo, text);
}

void SetErrorReportArguments(const char* productTitle, const char* productCode, const char* versionText) {
    StrCopy(g_report.productTitle, sizeof g_report.productTitle, productTitle);
    StrCopy(g_report.productCode, sizeof g_report.productCode, productCode);
    StrCopy(g_report.versionText, sizeof g_report.versionText, versionText);
}

void AddErrorReportFile(const char* path) {
    if (!path)
        return;
    // When the list is full, the oldest file after the first (the log) makes
    // room: the newest dump is the crash's own and must reach the tool.
    if (g_report.fileCount >= MaxReportFiles) {
        // Entry 1 is overwritten as entries 2 to 63 move down one place; entry 0 stays. The count
        // drops to 63, so the new path goes into the last entry.
        std::memmove(g_report.files[1], g_report.files[2], (MaxReportFiles - 2) * PathSize);
        --g_report.fileCount;
    }
    StrCopy(g_report.files[g_report.fileCount], PathSize, path);
    ++g_report.fileCount;
}

bool StartErrorReport() {
    if (g_report.started) {
        Win32::ShowErrorBox("StartErrorReport is called a second Time", Win32::ErrorBoxIcon::None);
        return false;
    }
    // Set before the launch and not cleared afterwards, so a failed start is not tried again.
    g_report.started = true;

    static char path[PathSize];
    if (g_report.toolPath[0])
        StrCopy(path, sizeof path, g_report.toolPath);
    else
        DefaultToolPath(path, sizeof path);

    // Room for the path and three product texts, up to 64 files and the closing null. The entries
    // point into static storage and are not copies.
    const char* args[4 + MaxReportFiles + 1];
    size_t count = 0;
    args[count++] = path;
    args[count++] = g_report.productTitle;
    args[count++] = g_report.productCode;
    args[count++] = g_report.versionText;
    for (size_t i = 0; i < g_report.fileCount; ++i)
        args[count++] = g_report.files[i];
    args[count] = nullptr;
    // The path is passed twice: as the program to run and, by convention, as its first argument.
    return Win32::StartProcess(path, args);
}

void SetErrorReportsSuppressed(bool suppressed) {
    g_report.suppressed = suppressed;
}

bool AreErrorReportsSuppressed() {
    return g_report.suppressed;
}

void SetErrorReportToolPath(const char* path) {
    StrCopy(g_report.toolPath, sizeof g_report.toolPath, path);
}

void RegisterPropsClass(uint32_t classId, uint32_t propsClassId) {
    // Registering a class again replaces its earlier entry.
    PropsRegistry()[classId] = propsClassId;
}

bool CheckPropsClass(const char* prefix, uint32_t classId, uint32_t expectedPropsClassId) {
    if (!prefix)
        prefix = "";
    char text[512];
    auto found = PropsRegistry().find(classId);
    // A class with no entry is only a warning, while a wrong entry below is an error; both answer
    // false.
    if (found == PropsRegistry().end()) {
        std::snprintf(text, sizeof text, "%s %s - no props registered !", prefix, ClassName(classId));
        Complain(false, text);
        return false;
    }
    if (found->second == expectedPropsClassId)
        return true;
    std::snprintf(text, sizeof text, "%s %s - Wrong property class: %s instead of %s !", prefix, ClassName(classId),
                  ClassName(expectedPropsClassId), ClassName(found->second));
    Complain(true, text);
    return false;
}

}  // namespace QN
