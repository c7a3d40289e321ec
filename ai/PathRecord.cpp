/*
 * Keeps one path record, made on the first call and shared.
 */
#include "ai/PathRecord.h"

namespace GAI {

SPathRecord& GetPathRecord() {
    static SPathRecord record;
    return record;
}

}  // namespace GAI
