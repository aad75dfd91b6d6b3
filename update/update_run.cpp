#include "update/update_run.h"

#include <memory>
#include <ostream>

#include "core/checked_vector.h"
#include "core/folders.h"
#include "net/fetch.h"
#include "net/update_files.h"
#include "platform/platform.h"
#include "update/download_phase.h"
#include "update/plan.h"
#include "update/release_verification.h"

namespace {

bool stopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// A server configuration that ended, or held the wrong kind of token, before a
// list was complete: nothing of it is acted upon.
int reportDamagedConfig(UpdateView& view) {
    view.log() << "*** The server config file is damaged - sorry :/" << std::endl;
    view.setStatus("Server config damaged!");
    return 1;
}

TextString withoutTrailingBackslash(const TextString& folder) {
    const int n = folder.length();
    return n > 0 && folder[n - 1] == '\\' ? folder.substr(0, n - 1) : folder;
}

}  // namespace

TextString outdatedNoticeText() {
    return TextString("Your version is outdated!\n Try getting a new version!\n") +
           " https://zephyr.example.org/download or\n" +
           " https://mirror1.zephyr.example.org/ or\n" +
           " https://mirror2.zephyr.example.org/ or\n" +
           " https://www.zephyr-mod.example.net/";
}

int runUpdate(TextString baseUrl, TextString folder, UpdateView& view,
              const std::atomic<bool>* stop, UpdateLock* lock) {
    std::ostream& log = view.log();

    // An unknown working folder (it could not be read) would turn into the
    // root of the file system below, and one whose name holds a character
    // that the program takes for a separator into another folder; nothing is
    // fetched or written then. A trailing backslash is the program's own
    // separator, not part of the name.
    if (folder.length() == 0 || !platform::isUsableFolderName(withoutTrailingBackslash(folder))) {
        log << "*** There was an error getting the config file - sorry :/" << std::endl;
        view.setStatus("Could not get the server config!");
        return 1;
    }

    // Normalise: the base URL ends in "/", the folder in a backslash.
    if (baseUrl.length() == 0 || baseUrl[baseUrl.length() - 1] != '/') baseUrl += '/';
    if (folder.length() == 0 || folder[folder.length() - 1] != '\\') folder += '\\';

    // Publish the working folder and enter it.
    setWorkDir(folder);
    platform::changeDirectory(folder);

    // One run at a time in a folder: without the lock nothing is touched.
    UpdateLock ownLock;
    if (lock == nullptr) lock = &ownLock;
    if (!lock->isFor(folder) || (!lock->held() && !lock->busy())) lock->acquire(folder);
    if (!lock->held()) {
        if (lock->busy()) {
            log << "*** Another update is running in this folder - please try again :/" << std::endl;
            view.setStatus("Update already running!");
        } else {
            log << "*** There was an error getting the config file - sorry :/" << std::endl;
            view.setStatus("Could not get the server config!");
        }
        return 1;
    }

    // Fetch the server files again.
    if (!fetchConfigAndStatus(baseUrl, folder, log, stop)) {
        log << "*** There was an error getting the config file - sorry :/" << std::endl;
        view.setStatus("Could not get the server config!");
        return 1;
    }
    if (stopRequested(stop)) return 0;

    // In a signed build nothing of the configuration is used unless the
    // release's signed manifest vouches for it.
    release::Manifest manifest;
    const ReleaseTrust trust = verifyServerRelease(baseUrl, folder, manifest, stop);
    if (stopRequested(stop)) return 0;
    if (trust == ReleaseTrust::Refused) {
        log << "*** The server config file could not be verified - sorry :/" << std::endl;
        view.setStatus("Server config not trusted!");
        return 1;
    }

    // Show the status page.
    log << "Config file downloaded!" << std::endl;
    view.showStatusPage(folder + "status.html");
    log << "------------------------" << std::endl;

    // The installed version, and the server configuration as one stream.
    const double installed = readInstalledVersion(folder);
    std::unique_ptr<std::istream> config = platform::openTextInput(folder + "serverconfig.cfg");
    if (!config) return reportDamagedConfig(view);

    // The header; an outdated client is told so and reads no further.
    const bool outdated = readServerHeader(*config);
    if (outdated) {
        view.showOutdatedNotice(outdatedNoticeText());
        if (stopRequested(stop)) return 0;
    }

    // The version list.
    CheckedVector<VersionEntry> versions(0);
    if (!outdated && !readVersionList(*config, versions)) return reportDamagedConfig(view);

    // The versions newer than the installed one.
    log << "Updates you need:" << std::endl;
    bool updateNeeded = false;
    for (int i = 0; i < versions.size(); ++i) {
        if (versions[i].version > installed) {
            log << "#: " << formatVersion(versions[i].version) << " / " << versions[i].description
                << std::endl;
            updateNeeded = true;
        }
    }

    // The file list, read only when something is newer.
    CheckedVector<FileEntry> files(0);
    if (updateNeeded) {
        view.setStatus("Updates needed!");
        skipSeparator(*config);
        view.setStatus("While loop");
        if (!readFileList(*config, installed, files)) return reportDamagedConfig(view);
    } else {
        view.setStatus("No Updates Needed!");
    }

    view.setStatus("Done Config...");
    config.reset();

    // Full paths; later entries for a path already taken are skipped.
    planDownloads(files, folder);

    // The plan as it will be fetched.
    log << "Files to update:" << std::endl;
    for (int i = 0; i < files.size(); ++i) {
        if (files[i].localPath != kSkipMarker)
            log << files[i].localPath << " - " << files[i].url << std::endl;
    }

    // Skipped entries count too.
    view.setGaugeRange(files.size());

    // The latest version is the last one listed, not the greatest. An
    // empty list has none to print.
    double latest = installed;
    if (versions.size() > 0) {
        latest = versions[versions.size() - 1].version;
        log << "Latest ZP version: " << formatVersion(latest)
            << " - Your ZP version: " << formatVersion(installed) << std::endl;
    }

    // Download, or finish the window when there is nothing to fetch.
    if (updateNeeded) {
        return runDownloadPhase(files, latest, folder, view, stop,
                                trust == ReleaseTrust::Trusted ? &manifest : nullptr)
                   ? 0
                   : 1;
    }
    view.enableDone();
    view.redraw();
    view.setGaugeRange(1);
    view.setGaugeValue(1);
    return 0;
}
