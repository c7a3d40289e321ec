#pragma once

#include <cstdint>

// The syntax rules for the account data a player types. A letter is A-Z or
// a-z, a digit 0-9, a mark "_", "." or "-". Every check first sets the last
// code to 0 and on failure leaves its code there:
//   account name  3 to 15 characters (20); a letter first (10); then letters,
//                 digits and marks only (21)
//   password      6 to 16 characters (30); letters, digits and marks only (31)
//   e-mail        empty or none passes; letters, digits, marks and "@" only
//                 (40); exactly one "@", neither first nor last, and a dot
//                 after it whose first one neither follows the "@" directly
//                 nor ends the text (41)
//   personal name, country   always pass
// A null text counts as empty. One global code for the whole program.
namespace ENetworkVexlink {

bool IsAccountNameOk(const char* text);
bool IsPasswordOk(const char* text);
bool IsRealNameOk(const char* text);
bool IsEmailAddressOk(const char* text);
bool IsCountryNameOk(const char* text);
// The code of the last check: 0, 10, 20, 21, 30, 31, 40 or 41.
int32_t GetLastInputCheckError();

// The checks of a new account in their order (name, password, personal
// names, e-mail, country); false at the first failure, whose code stays.
bool CheckNewAccount(const char* name, const char* password, const char* name1, const char* name2,
                     const char* email, const char* country);
// The checks of an account change: as above without the name.
bool CheckAccountChange(const char* password, const char* name1, const char* name2, const char* email,
                        const char* country);

}  // namespace ENetworkVexlink
