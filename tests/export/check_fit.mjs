// Decodes FIT files with the FIT SDK's own decoder and compares what it reads with what
// the test expects: integrity, no errors, the record count, the first and last times, the
// total distance, the sport, the local time offset, and speed and power where the machine
// has them.
//
// Usage: node check_fit.mjs DIR, where DIR holds expected.json and the files it names.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Decoder, Stream } from '@garmin/fitsdk';

const dir = process.argv[2];
const cases = JSON.parse(readFileSync(join(dir, 'expected.json'), 'utf8'));
let failures = 0;

function fail(file, text) {
  console.error(`FAIL ${file}: ${text}`);
  failures += 1;
}

function near(a, b, within) {
  return typeof a === 'number' && Math.abs(a - b) <= within;
}

for (const c of cases) {
  const decoder = new Decoder(Stream.fromBuffer(readFileSync(join(dir, c.file))));
  if (!decoder.isFIT()) { fail(c.file, 'not a FIT file'); continue; }
  if (!decoder.checkIntegrity()) { fail(c.file, 'the integrity check failed'); continue; }
  const { messages, errors } = decoder.read();
  if (errors.length > 0) fail(c.file, `decoder errors: ${errors.join('; ')}`);

  const records = messages.recordMesgs ?? [];
  const session = (messages.sessionMesgs ?? [])[0];
  const activity = (messages.activityMesgs ?? [])[0];
  const fileId = (messages.fileIdMesgs ?? [])[0];
  if (!session || !activity || !fileId || (messages.lapMesgs ?? []).length !== 1) {
    fail(c.file, 'a file id, one lap, a session and an activity were expected');
    continue;
  }
  if (fileId.type !== 'activity') fail(c.file, `file type ${fileId.type}`);
  if (records.length !== c.records) fail(c.file, `${records.length} records, not ${c.records}`);

  const shift = c.offsetSeconds * 1000;
  const first = new Date(Date.parse(c.firstUtcAtZero) - shift).toISOString();
  const last = new Date(Date.parse(c.lastUtcAtZero) - shift).toISOString();
  if (records[0]?.timestamp?.toISOString() !== first) fail(c.file, `first record at ${records[0]?.timestamp?.toISOString()}, not ${first}`);
  if (records.at(-1)?.timestamp?.toISOString() !== last) fail(c.file, `last record at ${records.at(-1)?.timestamp?.toISOString()}, not ${last}`);
  if (!near(session.totalDistance, c.totalMeters, 0.01)) fail(c.file, `total distance ${session.totalDistance}, not ${c.totalMeters}`);
  if (session.sport !== c.sport || session.subSport !== c.subSport) fail(c.file, `sport ${session.sport}/${session.subSport}, not ${c.sport}/${c.subSport}`);

  // The activity's local time is its UTC time shifted by the zone's offset, in FIT seconds.
  const utcSeconds = Math.round(activity.timestamp.getTime() / 1000) - 631065600;
  if (activity.localTimestamp - utcSeconds !== c.offsetSeconds) fail(c.file, `local offset ${activity.localTimestamp - utcSeconds}, not ${c.offsetSeconds}`);

  if (records[0].heartRate !== undefined) fail(c.file, 'a heart rate of 0 was written');
  if ((records[1].speed !== undefined) !== c.hasSpeed) fail(c.file, `speed ${records[1].speed} where the machine has ${c.hasSpeed ? 'one' : 'none'}`);
  if ((records[1].power !== undefined) !== c.hasPower) fail(c.file, `power ${records[1].power} where the machine has ${c.hasPower ? 'it' : 'none'}`);
  if (failures === 0) console.log(`ok: ${c.file}`);
}

if (cases.length === 0) fail('expected.json', 'no files to check');
process.exit(failures === 0 ? 0 : 1);
