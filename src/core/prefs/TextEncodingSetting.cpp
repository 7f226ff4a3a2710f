/*
 * Maps the stored name of the output encoding to an optional value and back, keeping the default
 * as an absent key; without a store, reading gives nothing and setting does nothing.
 */
#include "core/prefs/TextEncodingSetting.h"

#include "core/prefs/ZuPrefs.h"

namespace tallyfox::settings {

std::optional<TextEncoding> chosenOutputEncoding()
{
    if (!gPrefs)
        return std::nullopt;
    return encodingNamed(gPrefs->objectForKey(outputTextEncoding).toString());
}

void setChosenOutputEncoding(std::optional<TextEncoding> encoding)
{
    if (!gPrefs)
        return;
    if (encoding)
        gPrefs->setObject(encodingKey(*encoding), outputTextEncoding);
    else
        gPrefs->removeObjectForKey(outputTextEncoding);
}

} // namespace tallyfox::settings
