/*
 * Reads the launcher's command line: package path, host path, Base64 style JSON, language, Base64
 * hand-off JSON and a time-out, plus an optional marker. A wrong argument count, a bad time-out or
 * bad installer arguments make parsing fail. An unreadable style or hand-off only adds a warning
 * and leaves the defaults.
 */
#include "runnerarguments.h"

#include <sodium.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

using nlohmann::json;

namespace {
// A seventh argument equal to this marks a run without elevation; without it, the run counts as
// elevated.
const std::string kNotAdminMarker = "isAdmini";

// The installer's arguments must be a list of texts: anything else would start the package with
// arguments nobody chose, so it fails the command line.
bool readInstallerArguments(const json &handOff, std::vector<std::string> *arguments)
{
    const auto value = handOff.find("installerArguments");
    if (value == handOff.end())
        return true;
    if (!value->is_array())
        return false;
    for (const json &item : *value) {
        if (!item.is_string())
            return false;
        arguments->push_back(item.get<std::string>());
    }
    return true;
}

// The text under key, or empty when it is missing or no text.
std::string textOf(const json &map, const char *key)
{
    const auto value = map.find(key);
    return value != map.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The process id under key: a whole positive number, else 0.
long long processIdOf(const json &map, const char *key)
{
    const auto value = map.find(key);
    if (value == map.end() || !value->is_number())
        return 0;
    const double number = value->get<double>();
    // Fractions are cut off: 1234.9 gives 1234. Zero, negatives and values past the long long
    // range give 0.
    return number > 0 && number < 9.2e18 ? static_cast<long long>(number) : 0;
}

// The whole number from 0 under key, or -1 when there is none.
int countOf(const json &map, const char *key)
{
    const auto value = map.find(key);
    if (value == map.end() || !value->is_number())
        return -1;
    const double number = value->get<double>();
    // 3.7 gives 3, while -1 or a number above INT_MAX gives -1.
    return number >= 0 && number <= INT_MAX ? int(number) : -1;
}

// True unless key holds false (or a zero).
bool flagOf(const json &map, const char *key)
{
    const auto value = map.find(key);
    if (value == map.end())
        return true;
    if (value->is_boolean())
        return value->get<bool>();
    // A missing key, a string or a nonzero number all count as true; only false and 0 turn the
    // flag off.
    return !value->is_number() || value->get<double>() != 0;
}

// A count of milliseconds: digits only, within an int.
bool parseMilliseconds(const std::string &text, int *value)
{
    // At most ten digits keeps atoll from overflowing. "9999999999" passes this test and is
    // refused just below, while "30000" gives 30000.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long number = std::atoll(text.c_str());
    if (number > INT_MAX)
        return false;
    *value = int(number);
    return true;
}
} // namespace

json RunnerArguments::decodeJsonArgument(const std::string &base64, bool *ok)
{
    // Every 4 Base64 characters decode to at most 3 bytes; the extra 3 leave room for a final
    // partial group.
    std::string decoded(base64.size() * 3 / 4 + 3, '\0');
    size_t size = 0;
    *ok = !base64.empty()
        && sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), decoded.size(),
                             base64.data(), base64.size(), nullptr, &size, nullptr,
                             sodium_base64_VARIANT_ORIGINAL)
            == 0;
    if (!*ok)
        return json::object();
    decoded.resize(size);
    // Parsing without exceptions yields a discarded value on bad JSON, which is_object() then
    // rejects along with arrays and scalars.
    json document = json::parse(decoded, nullptr, false);
    *ok = document.is_object();
    return *ok ? document : json::object();
}

bool RunnerArguments::parse(const std::vector<std::string> &args, std::string *error)
{
    if (args.size() != 6 && args.size() != 7) {
        *error = "expected 6 or 7 arguments, got " + std::to_string(args.size());
        return false;
    }
    if (args.size() == 7 && args[6] != kNotAdminMarker) {
        *error = "unknown seventh argument \"" + args[6] + "\"";
        return false;
    }
    if (!parseMilliseconds(args[5], &timeoutMs)) {
        *error = "the time-out \"" + args[5] + "\" is not a count of milliseconds";
        return false;
    }
    packagePath = args[0];
    hostPath = args[1];
    language = args[3];
    elevated = args.size() == 6;

    bool ok = false;
    // ok is reused: after the hand-off is decoded it holds only the hand-off's result, which the
    // exeFile warning below relies on.
    style = decodeJsonArgument(args[2], &ok);
    if (!ok)
        warnings.push_back("the style argument is not Base64 JSON; ignored");
    // An undecodable hand-off leaves an empty object, so every field takes its default: empty
    // texts, hostPid 0, bucket -1 and restartHost true.
    const json handOff = decodeJsonArgument(args[4], &ok);
    exeFile = textOf(handOff, "exeFile");
    md5 = textOf(handOff, "md5");
    hostPid = processIdOf(handOff, "hostPid");
    signature = textOf(handOff, "signature");
    publicKey = textOf(handOff, "publicKey");
    if (!readInstallerArguments(handOff, &installerArguments)) {
        *error = "\"installerArguments\" in the hand-off is not a list of texts";
        return false;
    }
    restartHost = flagOf(handOff, "restartHost");
    readyFile = textOf(handOff, "readyFile");
    outcomeFile = textOf(handOff, "outcomeFile");
    fromVersion = textOf(handOff, "from");
    toVersion = textOf(handOff, "to");
    road = textOf(handOff, "road");
    bucket = countOf(handOff, "bucket");
    if (!ok)
        warnings.push_back("the exeFile argument is not Base64 JSON; ignored");
    else if (exeFile != hostPath)
        warnings.push_back("exeFile \"" + exeFile + "\" differs from the host path; the host path "
                           "is used");
    return true;
}
