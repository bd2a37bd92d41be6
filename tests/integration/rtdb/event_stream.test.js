// Streaming of the session database server used by the tests and the demo:
// a GET with Accept: text/event-stream, read by an independent EventSource
// client, against the event format of the hosted database's REST interface.
// Run: node --test tests/integration/rtdb/event_stream.test.js
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { createRequire } = require('node:module');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const fixtures = path.join(__dirname, '../../fixtures/rtdb');
const fromFixtures = createRequire(path.join(fixtures, 'package.json'));
const { EventSource } = fromFixtures('eventsource');
const firebase = fromFixtures('firebase');
const FirebaseServer = fromFixtures('firebase-server');
const eventStream = require(path.join(fixtures, 'event_stream.js'));

const KEEP_ALIVE_MS = 250;
const WAIT_MS = 5000;

// Starts server.js on a free port; resolves to { child, port, base }.
async function startServer(extraArgs = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rtdb-stream-'));
  const urlFile = path.join(dir, 'url');
  const child = spawn(process.execPath, [path.join(fixtures, 'server.js'), '--port', '0', '--url-file', urlFile, ...extraArgs],
    { stdio: 'inherit' });
  const started = Date.now();
  while (!fs.existsSync(urlFile)) {
    if (child.exitCode !== null) throw new Error('the database server exited');
    if (Date.now() - started > 30000) throw new Error('the database server did not start');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const base = fs.readFileSync(urlFile, 'utf8');
  fs.rmSync(dir, { recursive: true, force: true });
  return { child, port: Number(new URL(base).port), base };
}

let server;
const sources = new Set();  // every EventSource, so that a failed test leaves none reconnecting
before(async () => {
  server = await startServer(['--keep-alive-ms', String(KEEP_ALIVE_MS)]);
});
after(() => {
  for (const source of sources) source.close();
  server.child.kill();
});

// One REST request; resolves to { status, headers, text, value }.
function send(method, address, { port = server.port, headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: address, headers }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, text, value: JSON.parse(text) }));
    });
    request.on('error', reject);
    request.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

// An EventSource on a location that keeps every event it receives, in order.
function follow(address, base = server.base) {
  const source = new EventSource(base + address);
  sources.add(source);
  const events = [];
  const errors = [];
  let wake = () => {};
  for (const name of ['put', 'patch', 'keep-alive']) {
    source.addEventListener(name, (message) => {
      events.push({ event: name, data: JSON.parse(message.data), at: performance.now() });
      wake();
    });
  }
  source.addEventListener('error', (error) => errors.push(error.message || 'error'));
  let read = 0;
  return {
    events,
    // The next put or patch (or keep-alive, when asked for).
    async next({ keepAlive = false } = {}) {
      const deadline = performance.now() + WAIT_MS;
      for (;;) {
        while (read < events.length) {
          const event = events[read++];
          if (keepAlive || event.event !== 'keep-alive') return event;
        }
        const left = deadline - performance.now();
        if (left <= 0) throw new Error(`no event on ${address} within ${WAIT_MS} ms`);
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, left);
          wake = () => {
            clearTimeout(timer);
            resolve();
          };
        });
      }
    },
    close() {
      source.close();
      assert.deepEqual(errors, [], `the stream of ${address} had no errors`);
    },
  };
}

// An event without its arrival time.
function shape({ event, data }) {
  return { event, data };
}

// A client's copy of a location, kept by applying put and patch events as the
// REST interface documents them: a put replaces the value at its path, a
// patch replaces each child it names; null removes.
function applyEvent(value, { event, data }) {
  const at = data.path.split('/').filter(Boolean);
  if (event === 'put') return setAt(value, at, data.data);
  for (const [child, childValue] of Object.entries(data.data)) {
    value = setAt(value, [...at, ...child.split('/').filter(Boolean)], childValue);
  }
  return value;
}

function setAt(value, keys, newValue) {
  if (keys.length === 0) return newValue;
  const object = value !== null && typeof value === 'object' ? { ...value } : {};
  const child = setAt(object[keys[0]] ?? null, keys.slice(1), newValue);
  if (child === null) delete object[keys[0]];
  else object[keys[0]] = child;
  return Object.keys(object).length ? object : null;
}

test('a stream starts with the whole value, then streams each REST write at, below or above it', async () => {
  const record = { text: 'one', status: 'idle', nested: { x: 1 } };
  await send('PUT', '/streams/a.json', { body: record });
  const stream = follow('/streams/a.json');
  const first = await stream.next();
  assert.deepEqual(shape(first), { event: 'put', data: { path: '/', data: record } });
  let copy = first.data.data;

  const cases = [
    { name: 'set of a child', write: ['PUT', '/streams/a/text.json', 'two'],
      event: 'put', data: { path: '/text', data: 'two' } },
    { name: 'set below a child', write: ['PUT', '/streams/a/nested/y.json', { z: 2 }],
      event: 'put', data: { path: '/nested/y', data: { z: 2 } } },
    { name: 'update of the location', write: ['PATCH', '/streams/a.json', { text: 'three', status: 'typing' }],
      event: 'patch', data: { path: '/', data: { text: 'three', status: 'typing' } } },
    { name: 'update below it, with a deep key and a removal', write: ['PATCH', '/streams/a/nested.json', { x: 5, 'y/z': 3, w: null }],
      event: 'patch', data: { path: '/nested', data: { x: 5, 'y/z': 3, w: null } } },
    { name: 'delete of a child', write: ['DELETE', '/streams/a/text.json'],
      event: 'put', data: { path: '/text', data: null } },
    { name: 'set of null', write: ['PUT', '/streams/a/nested/y.json', null],
      event: 'put', data: { path: '/nested/y', data: null } },
    { name: 'set above the location', write: ['PUT', '/streams.json', { a: { fresh: true }, b: 'other' }],
      event: 'put', data: { path: '/', data: { fresh: true } } },
    { name: 'update above it that reaches into it', write: ['PATCH', '/streams.json', { 'a/fresh': false, b: 'other2' }],
      event: 'put', data: { path: '/', data: { fresh: false } } },
    { name: 'delete above it', write: ['DELETE', '/streams.json'],
      event: 'put', data: { path: '/', data: null } },
    { name: 'set of the location itself', write: ['PUT', '/streams/a.json', { text: 'back' }],
      event: 'put', data: { path: '/', data: { text: 'back' } } },
  ];
  for (const c of cases) {
    const [method, address, body] = c.write;
    await send(method, address, { body });
    const event = await stream.next();
    assert.deepEqual(shape(event), { event: c.event, data: c.data }, c.name);
    copy = applyEvent(copy, event);
    assert.deepEqual(copy, (await send('GET', '/streams/a.json')).value, `${c.name}: the copy follows the stored value`);
  }

  // Writes that leave the location as it was send nothing: the next event is
  // the write after them.
  await send('PUT', '/elsewhere.json', { body: 1 });
  await send('PUT', '/streams/b.json', { body: 2 });
  await send('PUT', '/streams/a/text.json', { body: 'last' });
  const event = await stream.next();
  assert.deepEqual(event.data, { path: '/text', data: 'last' });
  stream.close();
});

test("the phone's writes through the realtime protocol stream like REST ones", async () => {
  const app = firebase.initializeApp({ databaseURL: 'http://127.0.0.1?ns=phone' }, 'phone');
  try {
    const database = app.database();
    database.useEmulator('127.0.0.1', server.port);
    await send('PUT', '/sessions/900.json', { body: { dicto_status: 'connectCom', text: '' } });
    const stream = follow('/sessions/900.json');
    assert.deepEqual((await stream.next()).data, { path: '/', data: { dicto_status: 'connectCom', text: '' } });

    const record = database.ref('sessions/900');
    await record.update({ text: 'hello there', dicto_status: 'typing' });
    assert.deepEqual(shape(await stream.next()),
      { event: 'patch', data: { path: '/', data: { text: 'hello there', dicto_status: 'typing' } } });
    await record.child('text').set('hello again');
    assert.deepEqual((await stream.next()).data, { path: '/text', data: 'hello again' });
    await record.child('text').remove();
    assert.deepEqual((await stream.next()).data, { path: '/text', data: null });
    stream.close();
  } finally {
    await app.delete();
  }
});

test('the wire format: headers, events as event and data lines, query parameters ignored', async () => {
  await send('PUT', '/wire.json', { body: { line: 'a\nb' } });
  for (const query of ['', '?print=pretty', '?print=silent', '?auth=token&print=pretty']) {
    const text = await new Promise((resolve, reject) => {
      const request = http.get({ host: '127.0.0.1', port: server.port, path: `/wire.json${query}`,
        headers: { Accept: 'text/event-stream' } }, (response) => {
        assert.equal(response.statusCode, 200, query);
        assert.match(response.headers['content-type'], /^text\/event-stream/, query);
        assert.equal(response.headers['cache-control'], 'no-cache', query);
        assert.equal(response.headers['content-length'], undefined, `${query}: the response has no end`);
        response.setEncoding('utf8');
        response.once('data', (chunk) => {
          request.destroy();
          resolve(chunk);
        });
      });
      request.on('error', reject);
    });
    assert.equal(text, 'event: put\ndata: {"path":"/","data":{"line":"a\\nb"}}\n\n', query);
  }

  const missing = follow('/wire/nothing/here.json');
  assert.deepEqual((await missing.next()).data, { path: '/', data: null });
  missing.close();
});

test('keep-alive events come at the configured period, with data null', async () => {
  const stream = follow('/quiet.json');
  const opened = (await stream.next()).at;
  const keepAlives = [];
  while (keepAlives.length < 3) keepAlives.push(await stream.next({ keepAlive: true }));
  stream.close();
  for (const k of keepAlives) assert.deepEqual(shape(k), { event: 'keep-alive', data: null });
  const elapsed = keepAlives[2].at - opened;
  assert.ok(elapsed >= 3 * KEEP_ALIVE_MS * 0.8, `three keep-alives took ${elapsed} ms, not less than three periods`);
  assert.ok(elapsed < 3 * KEEP_ALIVE_MS + 2000, `three keep-alives took ${elapsed} ms`);
});

test('a GET without the event-stream Accept header, and conditional requests, are unchanged', async () => {
  await send('PUT', '/plain.json', { body: { text: 'plain' } });
  for (const headers of [{}, { Accept: 'application/json' }, { Accept: '*/*' }]) {
    const answer = await send('GET', '/plain.json', { headers });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-type'], 'application/json');
    assert.equal(answer.text, '{"text":"plain"}');
  }
  const { headers: { etag } } = await send('GET', '/plain/text.json', { headers: { 'X-Firebase-ETag': 'true' } });
  assert.ok(etag);
  assert.equal((await send('PUT', '/plain/text.json', { headers: { 'if-match': 'stale' }, body: 'x' })).status, 412);
  assert.equal((await send('PUT', '/plain/text.json', { headers: { 'if-match': etag }, body: 'y' })).status, 200);
  assert.equal((await send('GET', '/plain/text.json')).value, 'y');
});

test('streams let go of their listeners when their clients leave; the others keep streaming', async () => {
  // A server in this process, to see its count of open streams.
  const database = new FirebaseServer({ port: 0, rest: true, address: '127.0.0.1' }, '127.0.0.1', null);
  const streams = eventStream.install(database.https, database.app.database(), { keepAliveMs: 60000 });
  try {
    await new Promise((resolve) => database.https.once('listening', resolve));
    const port = database.https.address().port;
    const base = `http://127.0.0.1:${port}`;

    const stays = follow('/session.json', base);
    await stays.next();
    for (let round = 0; round < 5; round++) {
      // Clients that close properly, and connections that just drop.
      const leaving = [];
      for (let i = 0; i < 10; i++) leaving.push(follow(i % 2 ? '/session.json' : `/other/${i}.json`, base));
      await Promise.all(leaving.map((s) => s.next()));
      const dropped = await Promise.all([1, 2, 3, 4].map(() => new Promise((resolve, reject) => {
        const request = http.get({ host: '127.0.0.1', port, path: '/session.json', headers: { Accept: 'text/event-stream' } },
          (response) => response.once('data', () => resolve(request)));
        request.on('error', reject);
      })));
      assert.equal(streams.open, 15);
      for (const s of leaving) s.close();
      for (const request of dropped) request.socket.destroy();
      const deadline = Date.now() + WAIT_MS;
      while (streams.open !== 1 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
      assert.equal(streams.open, 1, `round ${round}: only the stream that stays is open`);

      await send('PUT', '/session/round.json', { port, body: round });
      assert.deepEqual((await stays.next()).data, { path: '/round', data: round });
    }
    stays.close();
  } finally {
    streams.close();
    database.https.closeAllConnections();  // fetch's spare connections too
    await database.close();
  }
});

test('stopping the server ends its open streams and it exits at once', async () => {
  const own = await startServer();
  let stopped;
  const ended = new Promise((resolve, reject) => {
    const request = http.get({ host: '127.0.0.1', port: own.port, path: '/session.json', headers: { Accept: 'text/event-stream' } },
      (response) => {
        response.once('data', () => {
          stopped = performance.now();
          own.child.kill('SIGTERM');
          response.on('close', resolve);
          response.resume();
        });
      });
    request.on('error', reject);
  });
  const exited = new Promise((resolve) => own.child.on('exit', (code) => resolve(code)));
  await ended;
  // server.js exits by itself after 2 s whatever happens; an open stream must
  // not hold it that long.
  assert.equal(await exited, 0);
  const took = performance.now() - stopped;
  assert.ok(took < 1500, `the server took ${took} ms to exit`);
});
