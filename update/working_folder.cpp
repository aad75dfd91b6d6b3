/*
 * Returns the current directory as is, or empty when it cannot be read or cannot be used as a
 * folder name.
 */
#include "update/working_folder.h"

#include "platform/platform.h"

TextString currentWorkingFolder() {
    const TextString folder = platform::currentDirectory();
    if (folder.length() == 0 || !platform::isUsableFolderName(folder)) return TextString();
    return folder;
}
