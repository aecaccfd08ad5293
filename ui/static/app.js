// Stand-in page until the real interface is built: shows the version the shell reports and
// the answer (or the refusal text) of the vault_status command.
const show = (id, text, state) => {
  const element = document.getElementById(id);
  element.textContent = text;
  element.dataset.state = state;
};

mirvak.invoke('plugin:app|version').then(
  (version) => show('version', version, 'done'),
  (error) => show('version', error, 'failed'),
);

mirvak.invoke('vault_status').then(
  (status) => show('vault', !status.exists ? 'oluşturulmadı' : status.unlocked ? 'açık' : 'kilitli', 'done'),
  (error) => show('vault', error, 'failed'),
);
