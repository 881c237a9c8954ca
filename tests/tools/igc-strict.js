// Reads an IGC file with igc-parser (npm, version 2) in its strict mode, in which any record
// it cannot read is an error, and prints what it read as JSON; exit status 1 with the parser's
// message on stderr when the file is refused.
//   node tests/tools/igc-strict.js FILE [MODULES]
// MODULES is the node_modules folder that holds igc-parser (scripts/setup installs it into
// tools/node_modules); without it node's own search is used.
'use strict';

const fs = require('fs');
const path = require('path');

const [file, modules] = process.argv.slice(2);
if (!file) {
    console.error('usage: igc-strict.js FILE [MODULES]');
    process.exit(2);
}
const IGCParser = require(modules ? path.join(modules, 'igc-parser') : 'igc-parser');

let result;
try {
    // No options: not lenient, every error throws.
    result = IGCParser.parse(fs.readFileSync(file, 'latin1'));
} catch (error) {
    console.error(error.message);
    process.exit(1);
}
console.log(JSON.stringify({
    manufacturer: result.loggerManufacturer,
    loggerId: result.loggerId,
    numFlight: result.numFlight,
    date: result.date,
    pilot: result.pilot,
    gliderType: result.gliderType,
    registration: result.registration,
    callsign: result.callsign,
    competitionClass: result.competitionClass,
    loggerType: result.loggerType,
    firmwareVersion: result.firmwareVersion,
    geoDatum: result.geoDatum,
    taskPoints: result.task ? result.task.points.length : null,
    fixes: result.fixes.length,
    firstFix: result.fixes.length ? result.fixes[0] : null,
    lastFix: result.fixes.length ? result.fixes[result.fixes.length - 1] : null,
    security: result.security,
    errors: result.errors.length,
}));
