'use strict';
// A real SQLCipher 4 (from @signalapp/sqlcipher), used by the codec's compatibility tests only.
//
//   node sqlcipher_reference.cjs dump <db> <key-hex>
//     Opens <db> with the raw key and prints one JSON object: the integrity checks, the schema,
//     user_version and every row of every table (blobs as lower-case hex).
//   node sqlcipher_reference.cjs write <db> <key-hex> <rows> <crash-copy-dir>
//     Writes the test workload into a new <db> in WAL mode, copies the database and its WAL to
//     <crash-copy-dir> while the connection is still open (the state a crash leaves), then closes.
//   node sqlcipher_reference.cjs crash-journal <db> <key-hex> <rows> <crash-copy-dir>
//     Writes <rows> notes into a new <db> with a rollback journal, then overwrites them all in a
//     transaction whose pages reach the database before the commit, copies the database and its
//     hot journal to <crash-copy-dir>, rolls back and closes.
//
// The workload must match the one in tests/vault/codec_compat_test.cpp.

const fs = require('node:fs');
const path = require('node:path');
const { Database, setLogger } = require('@signalapp/sqlcipher');

setLogger(() => {});

function open(file, keyHex) {
  if (!/^[0-9a-f]{64}$/.test(keyHex)) throw new Error('the key must be 64 lower-case hex digits');
  const db = new Database(file);
  db.pragma(`key = "x'${keyHex}'"`);
  return db;
}

function plain(value) {
  if (value instanceof Uint8Array) return Buffer.from(value).toString('hex');
  return value;
}

function dump(file, keyHex) {
  const db = open(file, keyHex);
  const out = {
    cipher_version: db.pragma('cipher_version', { simple: true }),
    cipher_integrity_check: db.pragma('cipher_integrity_check').map((r) => Object.values(r)[0]),
    integrity_check: db.pragma('integrity_check').map((r) => Object.values(r)[0]),
    user_version: db.pragma('user_version', { simple: true }),
    schema: db
      .prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name")
      .all()
      .map((r) => [r.type, r.name, r.tbl_name, r.sql]),
    tables: {},
  };
  const tables = db
    .prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")
    .all()
    .map((r) => r.name);
  for (const table of tables) {
    const quoted = '"' + table.replaceAll('"', '""') + '"';
    out.tables[table] = db
      .prepare(`SELECT * FROM ${quoted} ORDER BY 1`, { bigint: true })
      .all()
      .map((row) => Object.values(row).map((v) => (typeof v === 'bigint' ? Number(v) : plain(v))));
  }
  db.close();
  process.stdout.write(JSON.stringify(out));
}

// Byte j of the photo of row i.
function photo(i) {
  const size = i % 500 === 0 ? 20000 : 4;
  const bytes = Buffer.alloc(size);
  for (let j = 0; j < size; j++) bytes[j] = (i + j) % 251;
  return bytes;
}

function write(file, keyHex, rows, crashDir) {
  const db = open(file, keyHex);
  db.pragma('journal_mode = WAL');
  db.pragma('wal_autocheckpoint = 0');
  db.exec(`
    CREATE TABLE people (
      id    INTEGER PRIMARY KEY AUTOINCREMENT,
      name  TEXT NOT NULL,
      note  TEXT,
      score REAL,
      photo BLOB
    );
    CREATE INDEX idx_people_name ON people(name);
    CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;
  `);
  const person = db.prepare(
    'INSERT INTO people (name, note, score, photo) VALUES ($name, $note, $score, $photo)');
  const pair = db.prepare('INSERT INTO kv (k, v) VALUES ($k, $v)');
  db.transaction(() => {
    for (let i = 1; i <= rows; i++) {
      person.run({
        name: `kişi-${i}-İıŞşĞğ`,
        note: i % 7 === 0 ? null : `not ${i} `.repeat(1 + (i % 5)),
        score: i / 4,
        photo: photo(i),
      });
    }
    for (let i = 1; i <= 100; i++) pair.run({ k: `key-${i}`, v: `value-${i}` });
  })();
  db.exec(`DELETE FROM people WHERE id = ${rows}`);
  db.pragma('user_version = 7');
  fs.mkdirSync(crashDir, { recursive: true });
  for (const suffix of ['', '-wal']) {
    fs.copyFileSync(file + suffix, path.join(crashDir, path.basename(file) + suffix));
  }
  db.close();
}

function note(i) {
  return `note-${i}-` + '0'.repeat(200);
}

function crashJournal(file, keyHex, rows, crashDir) {
  const db = open(file, keyHex);
  db.pragma('journal_mode = DELETE');
  db.pragma('cache_size = 10');
  db.exec('CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL)');
  const insert = db.prepare('INSERT INTO notes (id, body) VALUES ($id, $body)');
  db.transaction(() => {
    for (let i = 1; i <= rows; i++) insert.run({ id: i, body: note(i) });
  })();
  db.exec('BEGIN');
  db.exec("UPDATE notes SET body = 'overwritten'");
  fs.mkdirSync(crashDir, { recursive: true });
  for (const suffix of ['', '-journal']) {
    fs.copyFileSync(file + suffix, path.join(crashDir, path.basename(file) + suffix));
  }
  db.exec('ROLLBACK');
  db.close();
}

const [command, ...args] = process.argv.slice(2);
if (command === 'dump' && args.length === 2) {
  dump(args[0], args[1]);
} else if (command === 'write' && args.length === 4) {
  write(args[0], args[1], Number(args[2]), args[3]);
} else if (command === 'crash-journal' && args.length === 4) {
  crashJournal(args[0], args[1], Number(args[2]), args[3]);
} else {
  process.stderr.write(
    'usage: dump <db> <key-hex> | write|crash-journal <db> <key-hex> <rows> <crash-copy-dir>\n');
  process.exit(2);
}
