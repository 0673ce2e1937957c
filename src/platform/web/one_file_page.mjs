// Writes the site's index.html as one self-contained page for a disk, a USB stick or an e-mail: each
// stylesheet in place of its <link>, the script modules bundled into one module in place of the
// entry's <script>, and the program (a script with its WebAssembly inside) kept as text that program.js
// starts. Every file of FILES ("|"-separated, in SITE_DIR) must be used exactly once, and nothing
// else may be loaded from beside the page. Run at build time under node:
// node one_file_page.mjs SITE_DIR FILES PROGRAM OUTPUT LISTEN_WORKLET LISTEN_WASM
// The sound's worklet script and its WebAssembly (listen.wasm) are written in as text too, the
// WebAssembly in base64, for listen.js to start from there.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [siteDir, fileList, programPath, outputPath, workletPath, listenWasmPath] = process.argv.slice(2);
if (!listenWasmPath) {
  console.error('usage: node one_file_page.mjs SITE_DIR FILES PROGRAM OUTPUT LISTEN_WORKLET LISTEN_WASM');
  process.exit(2);
}
function refuse(what) {
  console.error(`one-file-page: ${what}`);
  process.exit(1);
}

const files = fileList.split('|');
let page = readFileSync(join(siteDir, 'index.html'), 'utf8');

/// Text for inside a <script> or <style>: one that holds the closing tag, or "<!--", would end or
/// bend the element it sits in.
function inlineText(name, text) {
  if (/<\/(script|style)|<!--/i.test(text)) refuse(`${name} holds </script, </style or <!--`);
  return text;
}

/// Puts `text` in place of `line`, which must occur once.
function replaceOnce(line, text) {
  const at = page.indexOf(line);
  if (at < 0 || page.indexOf(line, at + 1) >= 0) refuse(`index.html must hold '${line}' once`);
  page = page.slice(0, at) + text + page.slice(at + line.length);
}

for (const name of files.filter((f) => f.endsWith('.css')))
  replaceOnce(`<link rel="stylesheet" href="${name}">`, `<style>\n${inlineText(name, readFileSync(join(siteDir, name), 'utf8'))}</style>`);

// ---- the modules, bundled ----
// Our modules use only these forms, each statement on its own lines:
//   import { a, b as c } from './x.js';      import * as x from './x.js';
//   export function f / export async function f / export const|let|class a ... / export { a, b };
// and, anywhere in an expression, import('./x.js') with the path written out, which here is the module
// already at hand (a promise of it resolved), so that the page holds every module it may fetch.
const importPattern = /^import\s+(\{[^}]*\}|\*\s+as\s+\w+)\s+from\s+'\.\/([\w.-]+\.js)';[ \t]*$/gm;
const dynamicImportPattern = /\bimport\(\s*'\.\/([\w.-]+\.js)'\s*\)/g;
const modules = new Map();  // name -> its bundled text, in the order they must run

function variableOf(name) {
  return `module_${name.replace(/\W/g, '_')}`;
}

function bundle(name, chain) {
  if (modules.has(name)) return;
  if (chain.includes(name)) refuse(`modules import each other in a loop: ${[...chain, name].join(' -> ')}`);
  if (!files.includes(name)) refuse(`${chain[chain.length - 1]} imports ${name}, which is not among the site's files`);
  let text = inlineText(name, readFileSync(join(siteDir, name), 'utf8'));
  const bindings = [];
  text = text.replace(importPattern, (_, what, from) => {
    bundle(from, [...chain, name]);
    if (what.startsWith('*')) return `const ${what.replace(/^\*\s+as\s+/, '')} = ${variableOf(from)};`;
    return `const ${what.replace(/\s+as\s+/g, ': ')} = ${variableOf(from)};`;
  });
  text = text.replace(dynamicImportPattern, (_, from) => {
    bundle(from, [...chain, name]);
    return `Promise.resolve(${variableOf(from)})`;
  });
  const dynamic = /\bimport\s*\(/.exec(text);
  if (dynamic) {
    const line = text.slice(0, dynamic.index).split('\n').length;
    refuse(`${name}:${line}: import( with anything but a path written out as './file.js' cannot be bundled`);
  }
  if (/^\s*import\b/m.test(text)) refuse(`${name} has an import the bundler does not read`);
  text = text.replace(/^export\s+((?:async\s+)?function\*?|const|let|class)\s+(\w+)/gm, (_, kind, binding) => {
    bindings.push(binding);
    return `${kind} ${binding}`;
  });
  // `export const a = 1, b = 2;` is not used: each exported binding has its own statement.
  text = text.replace(/^export\s*\{([^}]*)\};?[ \t]*$/gm, (_, list) => {
    for (const item of list.split(',').map((s) => s.trim()).filter(Boolean)) bindings.push(item);
    return '';
  });
  if (/^export\b/m.test(text)) refuse(`${name} has an export the bundler does not read`);
  // Getters keep the bindings live, as a module's are.
  const exported = bindings.map((b) => `get ${b}() { return ${b}; }`).join(', ');
  modules.set(name, `// ---- ${name} ----\nconst ${variableOf(name)} = (() => {\n${text}\nreturn Object.freeze({ ${exported} });\n})();\n`);
}

const entry = /<script type="module" src="([\w.-]+\.js)"><\/script>/.exec(page);
if (!entry) refuse('index.html has no <script type="module" src="..."> entry');
bundle(entry[1], []);
const unused = files.filter((f) => f.endsWith('.js') && !modules.has(f));
if (unused.length > 0) refuse(`modules no page module imports: ${unused.join(', ')}`);
replaceOnce(entry[0], `<script type="module">\n${[...modules.values()].join('')}</script>`);

// The program stays text until program.js starts it, after the modules have set it up.
const program = inlineText('the program', readFileSync(programPath, 'utf8'));
replaceOnce('</body>', `<script type="text/plain" id="varnotel-program">\n${program}</script>\n</body>`);
const worklet = inlineText('the sound\'s worklet', readFileSync(workletPath, 'utf8'));
const listenWasm = readFileSync(listenWasmPath).toString('base64');
replaceOnce('</body>', `<script type="text/plain" id="varnotel-listen-worklet">\n${worklet}</script>\n` +
  `<script type="text/plain" id="varnotel-listen-wasm">${listenWasm}</script>\n</body>`);

if (/<script[^>]*\ssrc=|<link rel="stylesheet"/.test(page)) refuse('index.html loads a file the one-file page does not hold');
writeFileSync(outputPath, page);
