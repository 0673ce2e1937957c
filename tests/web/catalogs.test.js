// The language catalogs, without a browser: every language has every text of the English source with
// the same placeholders and markup, none has a text the page never uses, and the choice of language.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { importSite, siteDir } = require('./site_modules.js');

let i18n;
test.before(async () => { i18n = await importSite('i18n.js'); });

const placeholders = (text) => (text.match(/\{\w+\}/g) || []).sort();
// The markup a text may carry, links and emphasis, compared by tag and target.
const markup = (text) => (text.match(/<[^>]*>/g) || []).map((tag) => tag.replace(/\s+(?!href)[\w-]+="[^"]*"/g, '')).sort();

test('every catalog holds exactly the English keys, with the same placeholders and markup', async () => {
  const en = await i18n.loadCatalog('en');
  for (const lang of i18n.Languages) {
    const strings = await i18n.loadCatalog(lang.code);
    const keys = Object.keys(strings);
    assert.deepEqual(Object.keys(en).filter((k) => !keys.includes(k)), [], `${lang.code}: texts missing`);
    assert.deepEqual(keys.filter((k) => !(k in en)), [], `${lang.code}: texts English does not have`);
    for (const key of keys) {
      const text = strings[key];
      assert.ok(typeof text === 'string' && text.trim() !== '', `${lang.code} ${key}: empty`);
      assert.deepEqual(placeholders(text), placeholders(en[key]), `${lang.code} ${key}: placeholders`);
      assert.deepEqual(markup(text), markup(en[key]), `${lang.code} ${key}: markup`);
    }
  }
});

test('every English text is used by the page, named in full where it is used', async () => {
  const en = await i18n.loadCatalog('en');
  const sources = fs.readdirSync(siteDir)
    .filter((f) => /\.(js|html)$/.test(f) && !f.startsWith('strings_') && f !== 'varnotel.js')
    .map((f) => fs.readFileSync(path.join(siteDir, f), 'utf8')).join('\n');
  // The glossary's words are named by its entries' keys, glossary.KEY.term and glossary.KEY.definition.
  const { Glossary } = await importSite('lesson_data.js');
  const glossary = Glossary.entries.flatMap((e) => [`glossary.${e.key}.term`, `glossary.${e.key}.definition`]);
  const unused = Object.keys(en).filter((key) => !sources.includes(`'${key}'`) && !sources.includes(`"${key}"`) &&
    !sources.includes(`:${key}`) && !sources.includes(`:${key};`) && !glossary.includes(key));
  // And every entry of the glossary has its words.
  assert.deepEqual(glossary.filter((key) => !(key in en)), [], 'glossary entries without words');
  assert.deepEqual(unused, [], 'keys no script or page names');
});

test('the language follows the link, then the browser\'s preferences by their main part, then English', () => {
  const cases = [
    // [link's lang, navigator.languages, expected]
    ['de', ['fr'], 'de'],
    ['xx', ['fr-CA', 'en'], 'fr'],
    [null, ['de-AT', 'en'], 'de'],
    [null, ['pt-PT'], 'pt-BR'],
    [null, ['zh-TW', 'zh'], 'zh-CN'],
    [null, ['ar-EG'], 'ar'],
    [null, ['ja', 'es-MX'], 'es'],
    [null, ['ja'], 'en'],
    [null, [], 'en'],
    ['qps', ['de'], 'qps'],
  ];
  for (const [link, preferred, expected] of cases)
    assert.equal(i18n.chooseLanguage(link, preferred), expected, `lang=${link}, ${preferred.join(',')}`);
});

test('numbers are written as each language writes them', () => {
  const cases = [
    // [language, value, fraction digits, expected]
    ['en', 0.5, 1, '0.5'], ['de', 0.5, 1, '0,5'], ['fr', 1234.5, 1, '1\u202f234,5'], ['es', 61.25, 2, '61,25'],
    ['pt-BR', 0.8, undefined, '0,8'], ['zh-CN', 12.5, 1, '12.5'], ['ar', 12.5, 1, '١٢٫٥'],
  ];
  for (const [code, value, fraction, expected] of cases)
    assert.equal(i18n.numberIn(code, value, fraction), expected, `${code} ${value}`);
});

test('the pseudo-language keeps placeholders and markup and is 40 % longer', () => {
  const text = 'Heard {ms} ms after the <a href="#glossary-clap">clap</a>.';
  const pseudo = i18n.pseudoText(text);
  assert.deepEqual(placeholders(pseudo), ['{ms}']);
  assert.deepEqual(markup(pseudo), markup(text));
  // Longer by 40 % of the words a reader sees, the placeholders and markup aside.
  const plain = (s) => s.replace(/\{\w+\}|<[^>]*>/g, '');
  assert.ok(plain(pseudo).length >= plain(text).length * 1.4, pseudo);
  assert.doesNotMatch(pseudo.replace(/\{\w+\}|<[^>]*>/g, ''), /[aeiou]/, 'every vowel accented');
});
