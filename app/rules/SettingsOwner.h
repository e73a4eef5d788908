#pragma once

#include <Profile.h>

#include <vector>

namespace lorvik {

// A part that keeps values in config.ini. The window reads the file once at load and hands each
// part what it keeps (as a ProfileSnapshot); at the end of the run it asks every owner, in a fixed
// order, for its writes and replaces the file once with all of them.
class SettingsOwner
{
public:
    virtual ~SettingsOwner() = default;

    // What config.ini is to keep of this part's values, in the order they are written. An owner
    // whose values did not change since load may give nothing, so the file stays as it was.
    virtual std::vector<ProfileWrite> settingsWrites() const = 0;
};

} // namespace lorvik
