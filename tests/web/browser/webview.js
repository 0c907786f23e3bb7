// Drives the web view in headless Chromium: logs in through the login page, waits for the menu
// and a screen image, reads values, saves a screenshot and logs out.
// Usage: node webview.js <playwright-core folder> <base url> <user> <password> <screenshot>
const [, , modules, base, user, pass, shot] = process.argv;
const { chromium } = require(require.resolve('playwright-core', { paths: [modules] }));

function check(ok, what) {
  if (!ok)
    throw new Error(what);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
  try {
    const page = await browser.newPage();
    await page.goto(base + '/');
    await page.fill('#user', user);
    await page.fill('#pass', 'wrong');
    await page.click('#go');
    await page.waitForSelector('#message:has-text("Nieprawidłowy")');
    await page.fill('#pass', pass);
    // Right after a failure a login is refused unchecked until the address's delay (a second)
    // has passed, and the page says to try again in a moment: the user does.
    let waited = 0;
    for (;;) {
      await page.evaluate(() => { document.getElementById('message').textContent = ''; });
      await page.click('#go');
      // The page's context ends when the login leads on to the start page.
      await page.waitForFunction(() => location.pathname.endsWith('/index.html') ||
                                       document.getElementById('message').textContent !== '').catch(() => {});
      await page.waitForLoadState();
      if (page.url().endsWith('/index.html'))
        break;
      const message = await page.textContent('#message');
      check(message.includes('Spróbuj ponownie') && ++waited < 20, 'login refused: ' + message);
      await page.waitForTimeout(300);
    }
    await page.waitForSelector('#menu dd[name]');
    const names = await page.$$eval('#menu dd[name]', (d) => d.map((e) => e.getAttribute('name')));
    check(names.length > 0 && names[0].endsWith('.0'), 'menu entries: ' + names.join(','));
    await page.waitForFunction(() => {
      const img = document.getElementById('screen');
      return img.src.startsWith('data:image/png;base64,') && img.complete && img.naturalWidth > 0;
    });
    const size = await page.$eval('#screen', (img) => [img.naturalWidth, img.naturalHeight]);
    // The demo's first page has elements: a picture of the white ground alone shows nothing.
    const drawn = await page.$eval('#screen', (img) => {
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < d.length; i += 4)
        if (d[i] < 250 || d[i + 1] < 250 || d[i + 2] < 250)
          return true;
      return false;
    });
    check(drawn, 'the screen picture is blank');
    await page.click('#read');
    await page.waitForFunction(() => /\$Licznik\.Curr=-?[0-9]/.test(document.getElementById('values').textContent));
    const values = await page.textContent('#values');
    await page.screenshot({ path: shot, fullPage: true });
    await page.click('#logout');
    await page.waitForURL(/login\.html/);
    const after = await page.evaluate(async () => (await fetch('main_menu.html')).status);
    check(after === 403, 'after logout the menu answers ' + after);
    console.log(JSON.stringify({ names, size, values }));
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
