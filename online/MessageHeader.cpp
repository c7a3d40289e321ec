/*
 * Gates a message header on its size field, reading the three size bytes only after the null and
 * length checks have passed.
 */
#include "online/MessageHeader.h"

#include <cstdio>

bool GSHeaderCheckSize(const uint8_t* header, uint32_t available) {
    if (!header || available < GSHEADERSIZE)
        return false;
    uint32_t size = GSHeader::GetSize(header);
    if (size > MAXMESSAGESIZE) {
        std::fputs("On a lSize>MAXMESSAGESIZE\n", stdout);
        return false;
    }
    if (size < GSHEADERSIZE) {
        std::fputs("On a lSize<GSHEADERSIZE\n", stdout);
        return false;
    }
    return true;
}
