// The manifest's revision for the check cache that nginx-config can put in front of the update
// service: the key of every cached answer holds it, so a reload with a new manifest never meets an
// answer from the old one.
//
// A module of its own, imported by the caching server {} alone: njs 0.7 clones the whole VM of
// the imports for each request, and this one is far smaller than updateservice.js, so a check
// answered from the cache costs little JavaScript.

var crypto = require('crypto');

// Worked out once per configuration (re)load, from the manifest preloaded as "releases". Empty
// (which keeps answers out of the cache) if it cannot be.
var REVISION = (function () {
    try {
        return crypto.createHash('md5').update(JSON.stringify(releases)).digest('hex');
    } catch (e) {
        return '';
    }
})();

function revision(r) {
    return REVISION;
}

export default { revision };
