// Writes the site's words at build time: each language catalog (site/catalogs/CODE.json) as the
// module strings_CODE.js the page imports, and each page (index.html, teacher.html) with the English
// text put into every element that names a key, so that the page reads whole before its scripts run
// and with scripts off; the no-JavaScript message and the inline script's messages in every language.
// The texts' one home is the catalogs. Run under node: node site_texts.mjs CATALOG_DIR OUTPUT_DIR PAGE.html...
import { readFileSync, writeFileSync, readdirSync } from 'node:fs';
import { basename, join } from 'node:path';

const [catalogDir, outputDir, ...pages] = process.argv.slice(2);
if (pages.length === 0) {
  console.error('usage: node site_texts.mjs CATALOG_DIR OUTPUT_DIR PAGE.html...');
  process.exit(2);
}
function refuse(what) {
  console.error(`site-texts: ${what}`);
  process.exit(1);
}

const catalogs = new Map();
for (const file of readdirSync(catalogDir).filter((f) => f.endsWith('.json')).sort()) {
  const code = basename(file, '.json');
  let strings;
  try {
    strings = JSON.parse(readFileSync(join(catalogDir, file), 'utf8'));
  } catch (e) {
    refuse(`${file}: ${e.message}`);
  }
  catalogs.set(code, strings);
  writeFileSync(join(outputDir, `strings_${code.replace(/-/g, '_')}.js`),
    `// The page's words in ${code}, written from catalogs/${file} when the site is built: edit that file.\n` +
    `export const strings = Object.freeze(${JSON.stringify(strings, null, 0)});\n`);
}
const en = catalogs.get('en');
if (!en) refuse('no English catalog (en.json)');

const escapeText = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttribute = (s) => escapeText(s).replace(/"/g, '&quot;');
function english(key, where) {
  if (!(key in en)) refuse(`${where} names "${key}", which en.json does not have`);
  return en[key];
}

for (const page of pages) {
  const name = basename(page);
  let html = readFileSync(page, 'utf8');
  // <tag ... data-t="key" ...></tag>: the text; data-t-html: text with our own markup.
  html = html.replace(/<(\w+)([^>]*?)\sdata-t(-html)?="([^"]+)"([^>]*)>([\s\S]*?)<\/\1>/g,
    (whole, tag, before, asHtml, key, after, inner) => {
      if (inner.trim() !== '') refuse(`${name}: <${tag} data-t${asHtml || ''}="${key}"> holds text of its own`);
      const text = english(key, name);
      return `<${tag}${before} data-t${asHtml || ''}="${key}"${after}>${asHtml ? text : escapeText(text)}</${tag}>`;
    });
  // data-t-attr="attribute:key;...": each attribute written in English.
  html = html.replace(/<(\w+)([^>]*?)\sdata-t-attr="([^"]+)"([^>]*)>/g, (whole, tag, before, list, after) => {
    let attributes = '';
    for (const pair of list.split(';')) {
      const [attribute, key] = pair.split(':').map((s) => s.trim());
      attributes += ` ${attribute}="${escapeAttribute(english(key, name))}"`;
    }
    return `<${tag}${before} data-t-attr="${list}"${after}${attributes}>`;
  });
  // The no-JavaScript message, in every language, English first, each marked with its own language and
  // direction.
  const englishFirst = [...catalogs].sort(([a], [b]) => (b === 'en') - (a === 'en'));
  html = html.replace('<!-- noscript -->', () => englishFirst.map(([code, strings]) =>
    `<p class="noscript" lang="${code}" dir="${code === 'ar' ? 'rtl' : 'ltr'}" data-key="page.noscript">` +
    `${escapeText(strings['page.noscript'] ?? en['page.noscript'])}</p>`)
    .join('\n    '));
  // The two messages of the page's inline script, said when its modules do not load, in every
  // language: that script cannot import the catalogs. "<" written as \u003c cannot end the block.
  html = html.replace('<!-- error-texts -->', () => {
    const keys = ['status.scripts-from-disk', 'status.scripts-missing'];
    const texts = Object.fromEntries([...catalogs].map(([code, strings]) =>
      [code, Object.fromEntries(keys.map((key) => [key, strings[key] ?? english(key, name)]))]));
    return `<script type="application/json" id="error-texts">${JSON.stringify(texts).replace(/</g, '\\u003c')}</script>`;
  });
  if (/data-t(-html)?="[^"]*"><\//.test(html)) refuse(`${name}: an element with a key is still empty`);
  writeFileSync(join(outputDir, name), html);
}
