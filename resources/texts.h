#pragma once

// Screen texts built into the installer. Both are UTF-8 and use a carriage
// return ("\r") as the only line break.
namespace texts {

// The font software licence agreement shown on the agreement screen.
extern const char kLicenceAgreement[];

// The three-line notice under the emblem on the welcome screen.
extern const char kWelcomeNotice[];

}  // namespace texts
