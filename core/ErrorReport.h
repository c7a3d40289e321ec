#pragma once

#include <cstddef>
#include <cstdint>

// Assertion and debug-error reports, and the external error-report tool.
// The report state lives for the whole process; nothing here throws. A debug
// error report writes a dated block to the log and, unless error reports are
// suppressed, a stack dump and a crash dump, puts the text on the clipboard
// and shows a message box. The error-report tool is started at most once per
// process, with the product title, product code, version text and every
// report file as separate arguments.
namespace QN {

// The assertion (flags bit 0 clear) or debug-error (bit 0 set) report. Every
// text may be null. Always answers false.
bool ReportDebugError(uint32_t flags, const char* sourceFile, uint32_t line, const char* expression,
                      const char* error);

// The start of a dated error line in local time: "[ YYYY/MM/DD hh:mm:ss ] ERROR: ".
void FormatErrorLineStart(char* buffer, size_t size);

// An extra line that every report prints while it is not empty (at most 1,023 characters).
void SetErrorAdditionalInfo(const char* text);
// The product title, product code and version text handed to the tool.
void SetErrorReportArguments(const char* productTitle, const char* productCode, const char* versionText);
// Appends a file (the log, a crash dump) to the tool's arguments.
void AddErrorReportFile(const char* path);
// Starts the error-report tool; the second call shows a box and starts nothing.
// Answers whether the tool was started.
bool StartErrorReport();

// Error reports suppressed: no stack dump, dump file, clipboard or box. The
// log sets it from bit 0 of its flags.
void SetErrorReportsSuppressed(bool suppressed);
bool AreErrorReportsSuppressed();

// The absolute path of the error-report tool. By default it is
// "Support/QNErrorReport" in the game tree, the folder above the executable's.
void SetErrorReportToolPath(const char* path);

// Registers the properties class that a class is made from (from static
// initialisers); the later registration of a class wins.
void RegisterPropsClass(uint32_t classId, uint32_t propsClassId);

// A file's registration as a static object, named after the file so that
// files compiled in one batch keep theirs apart:
//     const QN::CPropsRegistration s_thiefBehaviorProps(CThiefBehavior::ClassId, CThiefBehaviorProperties::ClassId);
struct CPropsRegistration {
    CPropsRegistration(uint32_t classId, uint32_t propsClassId) { RegisterPropsClass(classId, propsClassId); }
};

// Checks that a class has a properties class registered and that it is the
// expected one; complains to the data-check manager otherwise.
bool CheckPropsClass(const char* prefix, uint32_t classId, uint32_t expectedPropsClassId);

}  // namespace QN
