/*
 * Decides which id managers translate names while a display file is read. A CReadingIds object
 * puts its managers into two variables of this file, which win over those of the display globals,
 * and the field handlers ask through GetModelIds and GetAnimationIds.
 */
#include "display/DisplayIds.h"

#include "core/Exception.h"
#include "core/FileStreamEx.h"
#include "core/ReleasePtr.h"
#include "core/StreamOpenMode.h"
#include "core/TypeHandlerID.h"
#include "core/XmlSerializer.h"
#include "display/GlobalsBase.h"

namespace ED {

namespace {

QN::IIDManager* g_readingModels = nullptr;
QN::IIDManager* g_readingAnimations = nullptr;

}  // namespace

QN::IIDManager* GetModelIds() {
    if (g_readingModels)
        return g_readingModels;
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->modelIds : nullptr;
}

QN::IIDManager* GetAnimationIds() {
    if (g_readingAnimations)
        return g_readingAnimations;
    const CGlobalsBaseEx* globals = GetDisplayGlobals();
    return globals ? globals->animationIds : nullptr;
}

// The earlier managers are kept so that reads can nest: with A lent and then B, the end of B gives
// A back. The objects must therefore end in reverse order. A null manager falls through to the
// globals.
CReadingIds::CReadingIds(QN::IIDManager* models, QN::IIDManager* animations)
    : m_previousModels(g_readingModels), m_previousAnimations(g_readingAnimations) {
    g_readingModels = models;
    g_readingAnimations = animations;
}

CReadingIds::~CReadingIds() {
    g_readingModels = m_previousModels;
    g_readingAnimations = m_previousAnimations;
}

const QN::CFieldTypeHandler& GetAnimationIdFieldHandler() {
    return QN::IDFieldHandler<&GetAnimationIds>;
}

void ReadDisplayXml(QN::IStream& stream, const char* sourceName, void* data, const QN::CFieldInfo* table) {
    // The holder releases the reader also when the throw below leaves the function.
    QN::TReleasePtr<QN::IXmlSerializer> reader(QN::CXmlSerializer::Create(false));
    if (!reader->DeserializeStruct(&stream, data, table))
        QN::ThrowMessageException("%s is malformed", sourceName);
}

void ReadDisplayFile(const char* path, void* data, const QN::CFieldInfo* table) {
    QN::CFileStreamEx file;
    file.Open(path, QN::OpenMode::ReadExisting);
    ReadDisplayXml(file, path, data, table);
}

}  // namespace ED

namespace GD {

const QN::CFieldTypeHandler& GetModelIdFieldHandler() {
    return QN::IDFieldHandler<&ED::GetModelIds>;
}

}  // namespace GD
