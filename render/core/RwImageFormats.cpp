/*
 * Keeps a linked list of image formats and uses it to pick the reader or writer for a name.
 * Reading and existence tests go through one path search, which builds each candidate in a shared
 * scratch buffer and passes it to a small callback; the callback answers true to go on and leaves
 * its result behind the data pointer. Writing skips the search and hands the name straight to the
 * writer. Because the scratch buffer is shared, a nested search overwrites the candidate of the
 * outer one.
 */
#include "core/Log.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwImageFileHooks.h"
#include "render/core/RwWorldServices.h"
#include "render/core/RwImageModule.h"

#include <cstring>

namespace {

constexpr uint32_t FormatRecordHint = 0x30406;
constexpr uint32_t ScratchHint = 0x1040018;
constexpr int32_t MaxExtensionCharacters = 18;
// Room behind a read candidate, and behind a base name for the longest extension form.
constexpr int32_t ReadSpare = 5;
constexpr int32_t ExtensionSpare = RwImageExtensionSize;

const RwStringFunctions& Text() {
    return g_rwEngineInstance->stringFunctions;
}

// '.' and at most 18 characters of `extension`, zero-terminated.
void BuildForm(char* form, const char* extension) {
    form[0] = '.';
    int32_t i = 0;
    // The extension comes without its dot: "bmp" becomes ".bmp". Longer text is cut without an
    // error, so two extensions alike in their first 18 characters share one record.
    for (; i < MaxExtensionCharacters && extension[i]; ++i)
        form[1 + i] = extension[i];
    form[1 + i] = '\0';
}

RwImageFormat* FindByLowerCase(RwImageGlobals* globals, const char* lowerCase) {
    for (RwImageFormat* format = globals->firstFormat; format; format = format->next)
        if (Text().compare(format->lowerCase, lowerCase) == 0)
            return format;
    return nullptr;
}

bool Matches(const RwImageFormat* format, const char* extension) {
    return Text().compare(format->lowerCase, extension) == 0 || Text().compare(format->upperCase, extension) == 0;
}

// Unsafe names are logged and never reach the path search or a file.
bool Refused(const char* name, const char* operation) {
    if (!name)
        return true;
    if (RwImageFileNameIsSafe(name, RwImageMaxNameLength))
        return false;
    QN::Log("Render engine: %s refuses the image name \"%.64s%s\" (a \"..\" component or over %zu bytes)\n",
            operation, name, Text().length(name) > 64 ? "..." : "", RwImageMaxNameLength);
    return true;
}

// Makes room for `length` bytes in the scratch buffer.
bool GrowScratch(RwImageGlobals* globals, size_t length) {
    if (length <= size_t(globals->scratchSize))
        return true;
    // Pointer and size change only after success, so a failed growth leaves both fields as they
    // were.
    void* grown = RwRealloc(globals->scratch, length, ScratchHint);
    if (!grown) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrNoMemory, "%zu bytes for an image path", length);
        return false;
    }
    globals->scratch = static_cast<char*>(grown);
    globals->scratchSize = int32_t(length);
    return true;
}

// Builds prefix + name in the scratch buffer; false when it cannot grow.
bool BuildCandidate(RwImageGlobals* globals, const char* prefix, size_t prefixLength, const char* name,
                    int32_t spare) {
    const size_t nameLength = Text().length(name);
    // `spare` must be at least 1, as it also covers the terminating zero: prefix "tex/" and name
    // "a.bmp" with spare 5 ask for 4 + 5 + 5 = 14 bytes.
    if (!GrowScratch(globals, prefixLength + nameLength + size_t(spare)))
        return false;
    std::memcpy(globals->scratch, prefix, prefixLength);
    std::memcpy(globals->scratch + prefixLength, name, nameLength + 1);
    return true;
}

struct ReadSearch {
    RwImageCallBackRead reader;
    RwImage* image;
};

bool TryRead(const char* candidate, void* data) {
    auto* search = static_cast<ReadSearch*>(data);
    if (!FSManagerFileExists(candidate))
        return true;
    search->image = search->reader(candidate);
    // A reader that fails on an existing file does not end the search; the next folder still gets
    // its turn.
    return search->image == nullptr;
}

struct ExtensionSearch {
    RwImageGlobals* globals;
    const char* found;
};

// Appends `form` to the candidate in the scratch buffer and tests the file.
bool ExistsWith(RwImageGlobals* globals, const char* candidate, size_t length, const char* form) {
    // `candidate` must be the scratch buffer itself: the form is written behind its first `length`
    // characters, and cutting it off again below restores the base for the next form.
    Text().copy(globals->scratch + length, form);
    const bool exists = FSManagerFileExists(candidate) != 0;
    globals->scratch[length] = '\0';
    return exists;
}

bool TestExists(const char* candidate, void* data) {
    if (!FSManagerFileExists(candidate))
        return true;
    *static_cast<bool*>(data) = true;
    return false;
}

bool TryExtensions(const char* candidate, void* data) {
    auto* search = static_cast<ExtensionSearch*>(data);
    const size_t length = Text().length(candidate);
    // Every format is tried in both spellings within one folder before the search moves on to the
    // next. The answer points into the format record, so it outlives the scratch contents.
    for (RwImageFormat* format = search->globals->firstFormat; format; format = format->next) {
        if (ExistsWith(search->globals, candidate, length, format->lowerCase)) {
            search->found = format->lowerCase;
            return false;
        }
        if (ExistsWith(search->globals, candidate, length, format->upperCase)) {
            search->found = format->upperCase;
            return false;
        }
    }
    return true;
}

// The text from the last '.' after the last ':', '/' and '\', or null.
const char* ReadExtension(const char* name) {
    const char* dot = RwStringFindLastChar(name, '.');
    if (!dot)
        return nullptr;
    // A dot in a folder name is no extension: "pack.v1/stone" gives null.
    for (const char* c = dot; *c; ++c)
        if (*c == ':' || *c == '/' || *c == '\\')
            return nullptr;
    return dot;
}

}  // namespace

// True means the search ran to its end or was stopped, not that something was found; the
// callback's data tells that. With the path "a/;b/" and the name "x.bmp" the candidates are
// "a/x.bmp" and "b/x.bmp".
bool RwImagePathSearch(const char* name, int32_t spare, RwImagePathCallBack callback, void* data) {
    RwImageGlobals* globals = RwImageModuleGlobals();
    const char* path = globals->searchPath;
    if (RwFileNameIsAbsolute(name) || path[0] == '\0') {
        if (!BuildCandidate(globals, "", 0, name, spare))
            return false;
        callback(globals->scratch, data);
        return true;
    }
    const char* entry = path;
    for (;;) {
        const char* end = RwStringFindChar(entry, ';');
        if (!end)
            end = entry + Text().length(entry);
        if (!BuildCandidate(globals, entry, size_t(end - entry), name, spare))
            return false;
        // A ';' at the very end adds no empty entry, whereas one at the start or a doubled one
        // does yield the bare name.
        if (!callback(globals->scratch, data) || *end == '\0' || end[1] == '\0')
            return true;
        entry = end + 1;
    }
}

RwBool RwImageRegisterImageFormat(const char* extension, RwImageCallBackRead reader,
                                  RwImageCallBackWrite writer) {
    if (!extension)
        return 0;
    RwImageGlobals* globals = RwImageModuleGlobals();
    char lowerCase[RwImageExtensionSize];
    BuildForm(lowerCase, extension);
    RwStringToLower(lowerCase);
    // Lookup goes by the lower-case form, so registering "BMP" after "bmp" updates the same record
    // and keeps its place in the list.
    RwImageFormat* format = FindByLowerCase(globals, lowerCase);
    if (!format) {
        format = static_cast<RwImageFormat*>(g_rwEngineInstance->freeListAlloc(&globals->formatFreeList,
                                                                                 FormatRecordHint));
        if (!format)
            return 0;
        Text().copy(format->lowerCase, lowerCase);
        BuildForm(format->upperCase, extension);
        RwStringToUpper(format->upperCase);
        format->reader = nullptr;
        format->writer = nullptr;
        format->next = globals->firstFormat;
        globals->firstFormat = format;
    }
    if (reader)
        format->reader = reader;
    if (writer)
        format->writer = writer;
    return 1;
}

RwImage* RwImageRead(const char* name) {
    if (Refused(name, "RwImageRead"))
        return nullptr;
    const char* extension = ReadExtension(name);
    if (!extension)
        return nullptr;
    RwImageFormat* format = RwImageModuleGlobals()->firstFormat;
    // The first match decides: if that format has no reader, the read fails without looking
    // further. RwImageWrite differs and passes over formats that have no writer.
    while (format && !Matches(format, extension))
        format = format->next;
    if (!format || !format->reader)
        return nullptr;
    ReadSearch search{format->reader, nullptr};
    if (!RwImagePathSearch(name, ReadSpare, TryRead, &search))
        return nullptr;
    return search.image;
}

RwImage* RwImageReadWithMask(const char* name, const char* maskName) {
    RwImage* image = RwImageRead(name);
    if (!image)
        return nullptr;
    if (!maskName || maskName[0] == '\0')
        return image;
    RwImage* mask = RwImageRead(maskName);
    if (!mask) {
        // A named mask that cannot be read fails the whole call, and the image already read is
        // freed rather than returned unmasked.
        RwImageDestroy(image);
        return nullptr;
    }
    RwImageMaskFromBrightness(mask);
    if (!RwImageApplyMask(image, mask)) {
        RwImageDestroy(image);
        RwImageDestroy(mask);
        return nullptr;
    }
    RwImageDestroy(mask);
    return image;
}

RwImage* RwImageWrite(RwImage* image, const char* name) {
    if (Refused(name, "RwImageWrite"))
        return nullptr;
    const char* extension = RwStringFindLastChar(name, '.');
    if (!extension)
        return nullptr;
    for (RwImageFormat* format = RwImageModuleGlobals()->firstFormat; format; format = format->next)
        if (format->writer && Matches(format, extension))
            return format->writer(image, name);
    return nullptr;
}

const char* RwImageFindExistingExtension(const char* base) {
    if (Refused(base, "RwImageFindExistingExtension"))
        return nullptr;
    ExtensionSearch search{RwImageModuleGlobals(), nullptr};
    if (!RwImagePathSearch(base, ExtensionSpare, TryExtensions, &search))
        return nullptr;
    return search.found;
}

RwBool RwImageFileExists(const char* name) {
    // Checked here without Refused, so a refused name answers false and logs nothing at this
    // point.
    if (!name || !RwImageFileNameIsSafe(name, RwImageMaxNameLength))
        return 0;
    bool found = false;
    if (!RwImagePathSearch(name, ReadSpare, TestExists, &found))
        return 0;
    // The conditional covers the whole `||`, so the extensions are tried only when no folder holds
    // the name as given.
    return found || RwImageFindExistingExtension(name) ? 1 : 0;
}
