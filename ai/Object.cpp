/*
 * Hands out class ids and object serial numbers from two separate counters that start at zero and
 * last for the whole process.
 */
#include "ai/Object.h"

namespace GAI {

namespace {

uint32_t NextTypeValue() {
    static uint32_t counter = 0;
    return counter++;
}

uint32_t NextSerialNumber() {
    static uint32_t counter = 0;
    return counter++;
}

}  // namespace

CObjectTypeID::CObjectTypeID() : m_value(NextTypeValue()) {}

CObject::CObject(const CObjectTypeID& type) : m_type(type.GetValue()), m_serial(NextSerialNumber()) {}

}  // namespace GAI
