// The update service's one dynamic endpoint, for nginx's JavaScript module (njs 0.7 or later).
//
// Answers the updater's check, one signed GET:
//   GET <address>?&a=u&lang=L&pid=P&platform=F&v=V[&history=1]&verify=MD5[&package_type=T]
//       [&channel=C][&bucket=N]
// (the updater sends "&package_type=", even empty, before the channel and bucket)
// with the release information the updater reads, from the releases manifest that `publish`
// writes and nginx preloads as the immutable object `releases` (js_preload_object): read once per
// configuration (re)load, never per request, so a manifest that fails to load leaves the last
// good one in service.
//
// Settings, as nginx variables (js_var), percent-encoded (server/nginx-config writes them):
//   $update_salt      the signing salt, "%7" standing for the company (default "!#*%7?$&")
//   $update_company   the company name put in place of "%7" (default "Kelvane")
//   $update_key_suffix what the salt and company add after fields holding no "%" (nginx-config
//                     works it out; without it the fills are done on every check)
//   $update_base_url  where packages are served, ending in "/", e.g.
//                     "https://cdn.example.com/updates/" (nginx-config always sets it: an address
//                     built from the request's Host would let one request choose where a shared
//                     cache sends everyone's download)
//   $update_outcome   set here to one line saying what was answered, for an access log format
//   $update_offered   set here to the version offered, empty for none, for the field log
//   $update_outcome_result, _reason, _code, _from, _to, _road
//                     set here from the install outcome a check reports (the unsigned
//                     "&outcome=...&outcome_reason=..." fields of an updater with release control),
//                     only when it is well formed; result empty otherwise, for the field log
//
// The service keeps no state: every answer follows from the request and the manifest. (njs 0.7,
// Debian 12's, has no js_shared_dict_zone, which came with 0.8.0, and runs each request in a VM of
// its own; the preloaded manifest is the one thing requests share, read-only.)

var crypto = require('crypto');

var DEFAULT_SALT = '!#*%7?$&';
var DEFAULT_COMPANY = 'Kelvane';
// What the default salt and company add after fields without "%".
var DEFAULT_KEY_SUFFIX = '&key=!#*Kelvane?$&';

// The manifest as canonical JSON: object keys sorted, no white space, as server/publish writes
// its digest (JSON.stringify alone would follow the engine's key order).
function canonical(value) {
    if (value === null || typeof value !== 'object')
        return JSON.stringify(value);
    // Loops, not map(): the preloaded manifest's arrays do not have Array's methods in njs 0.7.
    var parts = [];
    if (Array.isArray(value)) {
        for (var i = 0; i < value.length; i++)
            parts.push(canonical(value[i]));
        return '[' + parts.join(',') + ']';
    }
    var keys = Object.keys(value).sort();
    for (var k = 0; k < keys.length; k++)
        parts.push(JSON.stringify(keys[k]) + ':' + canonical(value[keys[k]]));
    return '{' + parts.join(',') + '}';
}

// The manifest's revision, worked out once per configuration (re)load: the MD5 of its canonical
// JSON, which server/publish also writes to manifest.revision for the check cache's key. The cache
// keeps an answer only when the njs that gave it held the manifest its key names (a worker of the
// last configuration may still answer during a reload, and a manifest edited by hand has a stale
// manifest.revision). Empty, which keeps answers out of the cache, if it cannot be worked out.
var REVISION = (function () {
    try {
        return crypto.createHash('md5').update(canonical(releases)).digest('hex');
    } catch (e) {
        return '';
    }
})();

function revision(r) {
    return REVISION;
}

// QString::arg(QString) as the updater uses it: the placeholders are "%", an optional "L" and
// one or two digits; the lowest-numbered one is replaced wherever it occurs, and with none the
// text stays. Written out by hand and with few calls: this runs on every check, and njs compiles
// patterns and calls functions slowly.
function qtArg(text, value) {
    var starts = [], ends = [], numbers = [], lowest = 100;
    for (var i = text.indexOf('%'); i >= 0; i = text.indexOf('%', i + 1)) {
        var j = i + 1;
        if (text.charCodeAt(j) === 76) // "L"
            j++;
        var c = text.charCodeAt(j) - 48;
        if (!(c >= 0 && c <= 9))
            continue;
        var n = c, d = text.charCodeAt(j + 1) - 48;
        if (d >= 0 && d <= 9) {
            n = c * 10 + d;
            j++;
        }
        starts.push(i);
        ends.push(j + 1);
        numbers.push(n);
        if (n < lowest)
            lowest = n;
        i = j;
    }
    if (lowest === 100)
        return text;
    var out = '', last = 0;
    for (var k = 0; k < starts.length; k++) {
        if (numbers[k] === lowest) {
            out += text.substring(last, starts[k]) + value;
            last = ends[k];
        }
    }
    return out + text.substring(last);
}

// QString::toLatin1: every UTF-16 unit outside Latin-1 becomes "?" (so two for a character
// beyond the Basic Multilingual Plane; njs strings index by code point).
function latin1Bytes(text) {
    var length = 0, i;
    for (i = 0; i < text.length; i++)
        length += text.charCodeAt(i) > 0xffff ? 2 : 1;
    var bytes = Buffer.alloc(length);
    var at = 0;
    for (i = 0; i < text.length; i++) {
        var c = text.charCodeAt(i);
        if (c > 0xffff)
            bytes[at++] = 0x3f;
        bytes[at++] = c <= 0xff ? c : 0x3f;
    }
    return bytes;
}

// The "verify" value the updater computes for the signed fields (from "a=" up to "&verify=").
// keySuffix, when given, is what the salt and company add after fields that hold no "%"
// (nginx-config works it out once), which spares the two placeholder fills.
function signatureFor(signedQuery, salt, company, keySuffix) {
    var text = keySuffix && signedQuery.indexOf('%') < 0
        ? signedQuery + keySuffix
        : qtArg(qtArg('%1&key=' + salt, signedQuery), company);
    // Plain ASCII, the usual case, is the same in UTF-8 (which njs hashes a string as) and Latin-1.
    var bytes = Buffer.byteLength(text) === text.length ? text : latin1Bytes(text);
    return crypto.createHash('md5').update(bytes).digest('hex');
}

function decode(text) {
    try {
        return decodeURIComponent(text);
    } catch (e) {
        return null;
    }
}

// Dotted numbers: "2.10.0.7" -> ["2", "10", "0", "7"]. Only the leading dotted-number part of
// the text counts ("2.1-beta" is 2.1); none at all is the lowest version.
function versionParts(text) {
    text = String(text || '');
    if (/^\d+(\.\d+)*$/.test(text))
        return text.split('.');
    var m = /^\s*(\d+(?:\.\d+)*)/.exec(text);
    return m === null ? [] : m[1].split('.');
}

// Compares as numbers of any size; a missing part counts as 0, so 2.0 equals 2.0.0.
function compareVersions(a, b) {
    if (a === b)
        return 0;
    // The usual case, plain dotted numbers of ordinary size, without a pattern.
    var pa = String(a).split('.'), pb = String(b).split('.');
    for (var i = 0; i < pa.length || i < pb.length; i++) {
        var x = i < pa.length ? pa[i] : '0', y = i < pb.length ? pb[i] : '0';
        // Number() alone would also take "1e400", "Infinity", "0x10" or " 7".
        if (!(x.length < 16 && y.length < 16 && isDigits(x) && isDigits(y)))
            return compareParts(versionParts(a), versionParts(b));
        var nx = Number(x), ny = Number(y);
        if (nx !== ny)
            return nx < ny ? -1 : 1;
    }
    return 0;
}

function isDigits(text) {
    if (text.length === 0)
        return false;
    for (var i = 0; i < text.length; i++) {
        var c = text.charCodeAt(i);
        if (c < 48 || c > 57)
            return false;
    }
    return true;
}

function compareParts(pa, pb) {
    for (var i = 0; i < pa.length || i < pb.length; i++) {
        var x = (pa[i] || '0').replace(/^0+(?=\d)/, ''), y = (pb[i] || '0').replace(/^0+(?=\d)/, '');
        if (x.length !== y.length)
            return x.length < y.length ? -1 : 1;
        if (x !== y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The notes in the asked language: the exact code, then its part before "-" or "_", then the
// manifest's fallback language, then "en", then the first language the release has.
function notesFor(notes, lang, fallback) {
    if (typeof notes === 'string')
        return notes;
    if (!notes)
        return '';
    if (typeof notes[lang] === 'string')
        return notes[lang];
    var cut = lang.indexOf('-');
    if (cut < 0)
        cut = lang.indexOf('_');
    var primary = cut < 0 ? lang.toLowerCase() : lang.substring(0, cut).toLowerCase();
    if (typeof notes[primary] === 'string')
        return notes[primary];
    if (typeof notes[fallback] === 'string')
        return notes[fallback];
    if (typeof notes.en === 'string')
        return notes.en;
    for (var key in notes)
        return String(notes[key]);
    return '';
}

// The most of one query text the outcome line shows: the line also travels as a header of the
// answer, which must fit nginx's buffer for an upstream's headers.
var LOGGED_MAX = 200;

// A text from the query for the one-line outcome: control characters escaped, cut short.
function logged(text) {
    var cut = text.length > LOGGED_MAX ? text.substring(0, LOGGED_MAX) + '...' : text;
    var quoted = JSON.stringify(cut);
    return quoted.substring(1, quoted.length - 1);
}

// The type (default_type) and Cache-Control come from the location's configuration, which is
// cheaper than setting them here.
function reply(r, status, body, outcome) {
    setOutcome(r, status + ' for /update ' + outcome);
    r.return(status, JSON.stringify(body) + '\n');
}

function setOffered(r, version) {
    try {
        r.variables.update_offered = version;
    } catch (e) {
        // $update_offered is not declared: no field log.
    }
}

function setOutcome(r, text) {
    try {
        r.variables.update_outcome = text;
    } catch (e) {
        // $update_outcome is not declared: nothing to log into.
    }
}

function forbidden(r, query) {
    r.headersOut['Content-Type'] = 'text/plain; charset=utf-8';
    setOutcome(r, '403 for /update with a wrong or missing signature: ' + logged(query));
    r.return(403, 'wrong signature\n');
}

// Settings are percent-encoded, since an nginx string cannot hold a "$"; plain text that decodes
// to itself works too.
function setting(r, name, fallback) {
    var value = r.variables[name];
    if (!value)
        return fallback;
    if (value.indexOf('%') < 0)
        return value;
    var decoded = decode(value);
    return decoded === null ? value : decoded;
}

// The fields of the query the service reads: the first value of each, decoded alone.
var FIELDS = ['lang', 'pid', 'platform', 'v', 'history', 'package_type', 'channel', 'bucket',
              'outcome', 'outcome_reason', 'outcome_code', 'outcome_from', 'outcome_to',
              'outcome_road'];

function fields(raw) {
    var result = {};
    var text = '&' + raw;
    for (var i = 0; i < FIELDS.length; i++) {
        var at = text.indexOf('&' + FIELDS[i] + '=');
        if (at < 0)
            continue;
        var from = at + FIELDS[i].length + 2;
        var to = text.indexOf('&', from);
        var value = text.substring(from, to < 0 ? text.length : to);
        if (value.indexOf('%') >= 0)
            value = decode(value);
        if (value !== null)
            result[FIELDS[i]] = value;
    }
    return result;
}

function nativeFields(args) {
    var result = {};
    for (var i = 0; i < FIELDS.length; i++) {
        var value = args[FIELDS[i]];
        if (value !== undefined)
            result[FIELDS[i]] = typeof value === 'string' ? value : value[0];
    }
    return result;
}

// The entry for a name, else the catch-all "*", else null. (Preloaded objects have no
// prototype, so a plain look-up finds only their own keys.)
function entry(object, name) {
    var found = object[name];
    if (found === undefined)
        found = object['*'];
    return found === undefined ? null : found;
}

function packageUrl(r, release) {
    if (release.url)
        return release.url;
    var base = setting(r, 'update_base_url', '');
    // Each step of the path as a URL component, so a name with "#", "%" or a space
    // reaches the same file.
    return base + release.file.split('/').map(encodeURIComponent).join('/');
}

// The decoded query as the updater builds it: "&", the signed fields (and "&history=1"), then
// "&verify=" and 32 hex digits, then nothing or unsigned fields ("&package_type=...",
// "&channel=...", "&bucket=..."); "history" is never signed either. [signed fields, verify] or
// null.
function signedPart(query) {
    var form = /^&([\s\S]*)&verify=([0-9a-f]{32})(?:&[\s\S]*)?$/.exec(query);
    return form === null ? null : [form[1], form[2]];
}

// The installation's rollout bucket, 0 to 99; -1 (outside every partial rollout) when it sent
// none or something else.
function bucketOf(text) {
    if (text === undefined || text.length < 1 || text.length > 2 || !isDigits(text))
        return -1;
    return Number(text);
}

// A channel's place on the manifest's ladder, the most stable (0, "stable") first. A channel the
// manifest does not name is the most stable one: a typo never reaches a beta.
function channelRank(channels, name) {
    if (!channels || !name)
        return 0;
    for (var i = 0; i < channels.length; i++) {
        if (channels[i] === name)
            return i;
    }
    return 0;
}

function releaseRank(channels, release) {
    if (!release.channel)
        return 0;
    for (var i = 0; i < channels.length; i++) {
        if (channels[i] === release.channel)
            return i;
    }
    return channels.length;
}

// Whether the installation in this bucket is inside the release's rollout.
function rolledOutTo(release, bucket) {
    var rollout = release.rollout;
    return rollout === undefined || rollout >= 100 || (bucket >= 0 && bucket < rollout);
}

// The install outcome a check reports, as the field log keeps it: [result, reason, code, from,
// to, road], or null when there is none or any part of it is not one of the values an updater
// sends. Versions keep only their leading dotted numbers and are at most 64 characters long, so
// nothing free-form (nothing that could name a user) reaches the log.
var OUTCOME_RESULTS = { succeeded: 1, failed: 1, hostDidNotStart: 1 };
var OUTCOME_REASONS = { '': 1, exitCode: 1, crashed: 1, timedOut: 1, notStarted: 1, refused: 1,
                        missing: 1 };
var OUTCOME_ROADS = { '': 1, dialogs: 1, direct: 1, quit: 1 };
var OUTCOME_VERSION_MAX = 64;

function outcomeVersion(text) {
    if (text === undefined || text === '')
        return '';
    var parts = versionParts(text);
    var version = parts.join('.');
    return version.length > 0 && version.length <= OUTCOME_VERSION_MAX ? version : null;
}

function outcomeOf(asked) {
    var result = asked.outcome, reason = asked.outcome_reason || '';
    var road = asked.outcome_road || '', code = asked.outcome_code;
    if (result === undefined || OUTCOME_RESULTS[result] !== 1 || OUTCOME_REASONS[reason] !== 1
        || OUTCOME_ROADS[road] !== 1)
        return null;
    if (code === undefined || code === '') {
        code = '-1';
    } else {
        var digits = code.charAt(0) === '-' ? code.substring(1) : code;
        // A 32-bit exit code, signed or not (a Windows crash code is above 2^31).
        if (digits.length > 10 || !isDigits(digits) || Number(code) < -2147483648
            || Number(code) > 4294967295)
            return null;
        code = String(Number(code));
    }
    var from = outcomeVersion(asked.outcome_from), to = outcomeVersion(asked.outcome_to);
    if (from === null || to === null)
        return null;
    return [result, reason, code, from, to, road];
}

var OUTCOME_VARIABLES = ['update_outcome_result', 'update_outcome_reason', 'update_outcome_code',
                         'update_outcome_from', 'update_outcome_to', 'update_outcome_road'];

function setReported(r, outcome) {
    try {
        for (var i = 0; i < OUTCOME_VARIABLES.length; i++)
            r.variables[OUTCOME_VARIABLES[i]] = outcome[i];
    } catch (e) {
        // The variables are not declared: no field log.
    }
}

function check(r) {
    var raw = r.variables.args || '';
    var query = raw.indexOf('%') < 0 ? raw : decode(raw);
    var signed = signedPart(query || '');
    if (signed === null)
        return forbidden(r, query === null ? raw : query);
    var signedQuery = signed[0];
    if (signedQuery.endsWith('&history=1'))
        signedQuery = signedQuery.substring(0, signedQuery.length - '&history=1'.length);
    var salt = setting(r, 'update_salt', '');
    var company = setting(r, 'update_company', '');
    var keySuffix = salt || company ? setting(r, 'update_key_suffix', '') : DEFAULT_KEY_SUFFIX;
    if (signed[1] !== signatureFor(signedQuery, salt || DEFAULT_SALT, company || DEFAULT_COMPANY,
                                   keySuffix))
        return forbidden(r, query);

    // Nothing to decode: nginx's own parse of the query gives the same values, faster.
    var asked = raw === query && raw.indexOf('+') < 0 ? nativeFields(r.args) : fields(raw);
    var pid = asked.pid || '', platform = asked.platform || '', v = asked.v || '';
    var lang = asked.lang || '', type = asked.package_type || '';
    var history = asked.history === '1';
    var outcome = outcomeOf(asked);
    if (outcome !== null)
        setReported(r, outcome);
    var manifest = releases;
    var products = manifest.products || {};
    var platforms = entry(products, pid);
    if (platforms === null)
        return reply(r, 404, { NeedUpdate: 0, Error: 'unknown product "' + pid + '"' },
                     'for the unknown product "' + logged(pid) + '"');
    var list = entry(platforms, platform);
    if (list === null)
        return reply(r, 404, { NeedUpdate: 0,
                               Error: 'no platform "' + platform + '" for "' + pid + '"' },
                     'for the unknown platform "' + logged(platform) + '" of "' + logged(pid) + '"');

    // Releases are listed newest first (publish writes them so; publish --check insists). The
    // offer is the newest one newer than v that is of this package type, not pulled, on the
    // asked channel or a more stable one, and rolled out to this bucket; the releases between it
    // and v give the history's notes and make the offer critical when one of them is.
    var channels = manifest.channels || ['stable'];
    var rank = channelRank(channels, asked.channel);
    var bucket = bucketOf(asked.bucket);
    var fallback = manifest.fallbackLanguage || 'en';
    var offered = null, critical = false, notes = '';
    for (var i = 0; i < list.length; i++) {
        var release = list[i];
        if ((release.packageType || '') !== type || release.pulled
            || releaseRank(channels, release) > rank)
            continue;
        if (compareVersions(release.version, v) <= 0)
            break;
        if (offered === null) {
            if (!rolledOutTo(release, bucket))
                continue;
            offered = release;
            notes = notesFor(release.notes, lang, fallback);
            if (history)
                notes = '[' + release.version + ']\n' + notes;
        } else if (history) {
            notes += '\n\n[' + release.version + ']\n' + notesFor(release.notes, lang, fallback);
        }
        if (release.critical)
            critical = true;
    }
    if (offered === null)
        return reply(r, 200, { NeedUpdate: 0 }, 'from version ' + logged(v) + ' (up to date)');

    var body = {
        NeedUpdate: 1,
        Version: offered.version,
        DownloadURL: packageUrl(r, offered),
        FileSize: offered.size,
        LanchApplication: offered.launch,
        MD5: offered.md5,
        'Release Date': offered.date || '',
        "What's News": notes,
    };
    if (offered.signature)
        body.Signature = offered.signature;
    if (critical)
        body.Critical = 1;
    setOffered(r, offered.version);
    return reply(r, 200, body, 'from version ' + logged(v) + ' (update offered: '
                 + offered.version + (critical ? ', critical' : '') + ')');
}

export default { check, revision };
