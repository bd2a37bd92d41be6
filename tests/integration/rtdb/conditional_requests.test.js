// Conditional requests (ETag, if-match) of the session database server used by
// the tests and the demo, through its REST interface on loopback.
// Run: node --test tests/integration/rtdb/conditional_requests.test.js
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const serverScript = path.join(__dirname, '../../fixtures/rtdb/server.js');
let server;
let port;

before(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rtdb-conditional-'));
  const urlFile = path.join(dir, 'url');
  server = spawn(process.execPath, [serverScript, '--port', '0', '--url-file', urlFile], { stdio: 'inherit' });
  const started = Date.now();
  while (!fs.existsSync(urlFile)) {
    if (server.exitCode !== null) throw new Error('the database server exited');
    if (Date.now() - started > 30000) throw new Error('the database server did not start');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  port = Number(new URL(fs.readFileSync(urlFile, 'utf8')).port);
});

after(() => server.kill());

// One request; resolves to { status, headers, value } once the answer is in.
// sendBody(request) may write the body itself (for split bodies).
function send(method, address, { headers = {}, body, sendBody } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: address, headers }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, value: JSON.parse(text) }));
    });
    request.on('error', reject);
    if (sendBody) sendBody(request);
    else request.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

const withEtag = { 'X-Firebase-ETag': 'true' };

async function etagOf(address) {
  const answer = await send('GET', address, { headers: withEtag });
  assert.equal(answer.status, 200);
  assert.ok(answer.headers.etag, 'a GET that asks for it gets an ETag');
  return answer.headers.etag;
}

test('GET answers an ETag only when asked, and the same value gives the same ETag', async () => {
  await send('PUT', '/sessions/100/text.json', { body: 'one' });
  const plain = await send('GET', '/sessions/100/text.json');
  assert.equal(plain.headers.etag, undefined);
  assert.equal(plain.value, 'one');

  const first = await etagOf('/sessions/100/text.json');
  assert.equal(await etagOf('/sessions/100/text.json'), first);
  await send('PUT', '/sessions/100/text.json', { body: 'two' });
  const second = await etagOf('/sessions/100/text.json');
  assert.notEqual(second, first);
  await send('PUT', '/sessions/100/text.json', { body: 'one' });
  assert.equal(await etagOf('/sessions/100/text.json'), first, 'the ETag names the value, not the write');

  const absent = await send('GET', '/sessions/100/nothing.json', { headers: withEtag });
  assert.equal(absent.value, null);
  assert.ok(absent.headers.etag, 'an absent value has an ETag too');
  assert.notEqual(absent.headers.etag, first);
});

test('PUT and DELETE with if-match write on a match and answer 412 with the stored value otherwise', async () => {
  const cases = [
    { name: 'PUT, matching', method: 'PUT', body: 'new', match: true, stored: 'new' },
    { name: 'PUT, stale', method: 'PUT', body: 'new', match: false, stored: 'old' },
    { name: 'DELETE, matching', method: 'DELETE', match: true, stored: null },
    { name: 'DELETE, stale', method: 'DELETE', match: false, stored: 'old' },
    { name: 'PUT null, matching', method: 'PUT', body: null, match: true, stored: null },
  ];
  for (const c of cases) {
    const address = '/sessions/200/text.json';
    // A stale ETag names a value that was replaced since.
    await send('PUT', address, { body: c.match ? 'old' : 'older' });
    const etag = await etagOf(address);
    if (!c.match) await send('PUT', address, { body: 'old' });

    const answer = await send(c.method, address, { headers: { 'if-match': etag }, body: c.body });
    const stored = (await send('GET', address)).value;
    assert.equal(stored, c.stored, c.name);
    if (c.match) {
      assert.equal(answer.status, 200, c.name);
      assert.equal(answer.value, c.method === 'PUT' ? c.body : null, c.name);
      assert.equal(answer.headers.etag, await etagOf(address), `${c.name}: the answer names the new value`);
    } else {
      assert.equal(answer.status, 412, c.name);
      assert.equal(answer.value, 'old', `${c.name}: the answer holds the stored value`);
      assert.equal(answer.headers.etag, await etagOf(address), `${c.name}: and its ETag`);
    }
  }
});

test('writes without if-match stay unconditional', async () => {
  const address = '/sessions/300/text.json';
  await send('PUT', address, { body: 'old' });
  const put = await send('PUT', address, { body: 'new' });
  assert.equal(put.status, 200);
  assert.equal(put.value, 'new');
  assert.equal((await send('GET', address)).value, 'new');
  assert.equal((await send('DELETE', address)).status, 200);
  assert.equal((await send('GET', address)).value, null);
});

test('a conditional PUT of null removes only the text; the record keeps its other keys', async () => {
  await send('PUT', '/sessions/400.json', {
    body: { dicto_status: 'connectCom', scriva_status: 'Typing Mood', connectionStatus: 'Online', text: 'hello' },
  });
  const etag = await etagOf('/sessions/400/text.json');
  const answer = await send('PUT', '/sessions/400/text.json', { headers: { 'if-match': etag }, body: null });
  assert.equal(answer.status, 200);
  assert.deepEqual((await send('GET', '/sessions/400.json')).value, {
    connectionStatus: 'Online', dicto_status: 'connectCom', scriva_status: 'Typing Mood',
  });
});

test("a phone's write that lands after the GET or while the clear's body arrives makes the clear fail", async () => {
  const address = '/sessions/500/text.json';

  // Between the GET and the clear.
  await send('PATCH', '/sessions/500.json', { body: { dicto_status: 'connectCom', text: 'first' } });
  let etag = await etagOf(address);
  await send('PATCH', '/sessions/500.json', { body: { text: 'second' } });
  let clear = await send('PUT', address, { headers: { 'if-match': etag }, body: null });
  assert.equal(clear.status, 412);
  assert.equal(clear.value, 'second');
  assert.equal((await send('GET', address)).value, 'second');

  // After the clear's headers, before the end of its body: the check must
  // see the value as it stands when the write is made.
  etag = await etagOf(address);
  clear = await send('PUT', address, {
    headers: { 'if-match': etag, 'Content-Length': '4' },
    sendBody: async (request) => {
      request.flushHeaders();
      request.write('nu');
      await new Promise((resolve) => setTimeout(resolve, 50));
      await send('PATCH', '/sessions/500.json', { body: { text: 'third' } });
      request.end('ll');
    },
  });
  assert.equal(clear.status, 412);
  assert.equal(clear.value, 'third');
  assert.deepEqual((await send('GET', '/sessions/500.json')).value, { dicto_status: 'connectCom', text: 'third' });
});
