// How the tests and the bench start the system's Chromium: headless, with
// a fresh profile, nothing fetched in the background. CHROMIUM names the
// browser (default /usr/bin/chromium).
import puppeteer from 'puppeteer-core';

export function launchChromium(userDataDir) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${userDataDir}`];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true, args });
}
