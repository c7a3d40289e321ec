#pragma once

#include <cstdint>

namespace QN {
class IIDManager;
class IStream;
struct CFieldTypeHandler;
struct CFieldInfo;
}

namespace ED {

// The model and animation id managers that the display's files name their
// models and animations by: those of a reader while it runs (CReadingIds),
// else those of the display globals; null when neither exists.
QN::IIDManager* GetModelIds();
QN::IIDManager* GetAnimationIds();

// Lends the id managers to the display's file readers for one read.
class CReadingIds {
public:
    CReadingIds(QN::IIDManager* models, QN::IIDManager* animations);
    ~CReadingIds();
    CReadingIds(const CReadingIds&) = delete;
    CReadingIds& operator=(const CReadingIds&) = delete;

private:
    QN::IIDManager* m_previousModels;
    QN::IIDManager* m_previousAnimations;
};

// Animation ids written and read as names; an unknown name reads as 0.
const QN::CFieldTypeHandler& GetAnimationIdFieldHandler();

// Reads one XML document of the display into `data` through `table`; throws
// QN::CMessageException naming `sourceName` when it is malformed (the
// reader logged the line).
void ReadDisplayXml(QN::IStream& stream, const char* sourceName, void* data, const QN::CFieldInfo* table);
// Opens a file of the data folder for reading; throws QN::CFileException when it is missing.
void ReadDisplayFile(const char* path, void* data, const QN::CFieldInfo* table);

}  // namespace ED

namespace GD {

// Model ids written and read as names; an unknown name reads as 0.
const QN::CFieldTypeHandler& GetModelIdFieldHandler();

}  // namespace GD
