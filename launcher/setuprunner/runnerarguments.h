#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The launcher's command line as the updater's hand-off writes it:
// package, host executable, Base64 JSON style, language, the Base64 JSON hand-off map
// {"exeFile", "md5", "hostPid", "installerArguments", "restartHost", for a signed package
// "signature" and "publicKey", and "readyFile", "outcomeFile", "from", "to", "road", "bucket"},
// time-out in ms, and the marker "isAdmini" when the host runs without administrator rights.
// Texts are UTF-8.
class RunnerArguments
{
public:
    // Fills the fields from args (the program path excluded); on failure returns false and sets
    // error. The style and the "exeFile" map only inform the log, so a bad one is noted in
    // warnings and the launch goes on.
    bool parse(const std::vector<std::string> &args, std::string *error);

    // The JSON object a Base64 argument holds; ok is false (and the object empty) otherwise.
    static nlohmann::json decodeJsonArgument(const std::string &base64, bool *ok);

    std::string packagePath;
    std::string hostPath;
    nlohmann::json style = nlohmann::json::object();
    std::string language;
    std::string exeFile;
    // The digest the updater verified; empty from an updater that sends none (or sends it
    // empty), and then the package is not checked.
    std::string md5;
    // The host process to wait for; 0 when not given (the host path is watched instead).
    long long hostPid = 0;
    // The publisher's signature of the package (.minisig text) and the key (base64 line) that
    // verified it in the updater; empty when the package is not signed.
    std::string signature;
    std::string publicKey;
    // What the package is started with: the vendor's arguments from the updater's Updater.ini.
    std::vector<std::string> installerArguments;
    // False after an install on quit whose vendor does not want the host started again.
    bool restartHost = true;
    // Where to say that the package is checked and held, before the host is asked to close; empty
    // from an updater that does not wait for it.
    std::string readyFile;
    // Where to write the outcome of the hand-off; empty when none is wanted.
    std::string outcomeFile;
    // Carried into the outcome as given: the versions replaced and installed, the road of the
    // hand-off ("dialogs", "direct" or "quit") and the rollout bucket (-1 when not given).
    std::string fromVersion;
    std::string toVersion;
    std::string road;
    int bucket = -1;
    int timeoutMs = 0;
    bool elevated = true;
    std::vector<std::string> warnings;
};
