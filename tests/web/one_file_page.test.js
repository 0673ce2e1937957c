// The one-file page's bundler, without a browser: on a small site of its own it writes the modules into
// the page, holds a module fetched on demand (an import('./x.js') with its path written out) as one
// already at hand, and refuses any other form of dynamic import, naming the file and line.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');

const bundler = path.join(__dirname, '..', '..', 'src', 'platform', 'web', 'one_file_page.mjs');

const page = `<!doctype html><html><head><link rel="stylesheet" href="look.css"></head><body>
<script type="module" src="main.js"></script>
</body></html>`;

/// Runs the bundler on a site of `files` (name -> text) beside the page above; returns its exit status,
/// its message and the page it wrote.
function bundle(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varnotel-bundle-'));
  try {
    fs.writeFileSync(path.join(dir, 'index.html'), page);
    fs.writeFileSync(path.join(dir, 'look.css'), 'body { margin: 0; }\n');
    fs.writeFileSync(path.join(dir, 'program.js'), 'var Module = {};\n');
    fs.writeFileSync(path.join(dir, 'worklet.js'), 'registerProcessor;\n');
    fs.writeFileSync(path.join(dir, 'sound.wasm'), Buffer.from([0, 97, 115, 109]));
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
    const list = ['look.css', ...Object.keys(files)].join('|');
    const out = path.join(dir, 'one.html');
    const run = spawnSync(process.execPath, [bundler, dir, list, path.join(dir, 'program.js'), out,
      path.join(dir, 'worklet.js'), path.join(dir, 'sound.wasm')], { encoding: 'utf8' });
    return { status: run.status, message: run.stderr, html: run.status === 0 ? fs.readFileSync(out, 'utf8') : null };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const words = {
  'words_de.js': "export const strings = Object.freeze({ hello: 'Hallo' });\n",
  'words_ar.js': "export const strings = Object.freeze({ hello: 'مرحبا' });\n",
};

test('a module imported on demand is held in the page and arrives as the module itself', async () => {
  const { status, message, html } = bundle({
    ...words,
    'pick.js': "const fetchers = {\n  de: () => import('./words_de.js'),\n  ar: () => import( './words_ar.js' ),\n};\n" +
      'export async function hello(code) { return (await fetchers[code]()).strings.hello; }\n',
    'main.js': "import { hello } from './pick.js';\nglobalThis.said = Promise.all([hello('de'), hello('ar')]);\n",
  });
  assert.equal(status, 0, message);
  assert.doesNotMatch(html, /\bimport\s*\(|<script[^>]*\ssrc=/, 'the page still fetches a module');
  // The bundled modules run as they would in the page, the page's own fetch left out.
  const script = /<script type="module">\n([\s\S]*?)<\/script>/.exec(html)[1];
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'varnotel-bundled-')), 'page.mjs');
  fs.writeFileSync(file, script);
  await import(pathToFileURL(file).href);
  assert.deepEqual(await globalThis.said, ['Hallo', 'مرحبا']);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
});

test('a dynamic import whose path is not written out, or names no file of the site, is refused', () => {
  const cases = [
    // [main.js, what the refusal must say]
    ["const code = 'de';\nexport const words = import('./words_' + code + '.js');\n",
      /main\.js:2: import\( with anything but a path written out as '\.\/file\.js' cannot be bundled/],
    ["const code = 'de';\n\nexport const words = import(`./words_${code}.js`);\n", /main\.js:3: import\(/],
    ['const name = "./words_de.js";\nexport const words = import(name);\n', /main\.js:2: import\(/],
    ["export const words = import('./words_fr.js');\n", /main\.js imports words_fr\.js, which is not among the site's files/],
  ];
  for (const [main, said] of cases) {
    const { status, message } = bundle({ 'words_de.js': words['words_de.js'], 'main.js': main });
    assert.equal(status, 1, main);
    assert.match(message, said, main);
  }
});
